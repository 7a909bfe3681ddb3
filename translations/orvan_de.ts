<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AppBar</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>AutoLockSection</name>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message numerus="yes">
        <source>%n minute</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Lock the wallet after this long without input</source>
        <translation>Wallet nach dieser Zeit ohne Eingabe sperren</translation>
    </message>
    <message>
        <source>Set by ORVAN_AUTO_LOCK_MINUTES in the environment.</source>
        <translation>Durch ORVAN_AUTO_LOCK_MINUTES in der Umgebung festgelegt.</translation>
    </message>
    <message>
        <source>The auto-lock period could not be saved; it holds until the wallet closes.</source>
        <translation>Die Sperrzeit konnte nicht gespeichert werden; sie gilt, bis die Wallet geschlossen wird.</translation>
    </message>
</context>
<context>
    <name>ContactFormScreen</name>
    <message>
        <source>Edit contact</source>
        <translation>Kontakt bearbeiten</translation>
    </message>
    <message>
        <source>New contact</source>
        <translation>Neuer Kontakt</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Anmerkung</translation>
    </message>
    <message>
        <source>Optional, kept on this computer only</source>
        <translation>Freiwillig, nur auf diesem Computer gespeichert</translation>
    </message>
    <message>
        <source>Save contact</source>
        <translation>Kontakt speichern</translation>
    </message>
    <message>
        <source>Contact saved: %1</source>
        <translation>Kontakt gespeichert: %1</translation>
    </message>
</context>
<context>
    <name>ContactText</name>
    <message>
        <source>Enter a name for the contact.</source>
        <translation>Geben Sie einen Namen für den Kontakt ein.</translation>
    </message>
    <message>
        <source>A name can be at most %1 characters long.</source>
        <translation>Ein Name darf höchstens %1 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>There is already a contact named %1.</source>
        <translation>Es gibt bereits einen Kontakt namens %1.</translation>
    </message>
    <message>
        <source>This is not an OVN address: 64 characters 0-9 and a-f</source>
        <translation>Das ist keine OVN-Adresse: 64 Zeichen 0-9 und a-f</translation>
    </message>
    <message>
        <source>This address is already saved as %1.</source>
        <translation>Diese Adresse ist bereits als %1 gespeichert.</translation>
    </message>
    <message>
        <source>A note can be at most %1 characters long.</source>
        <translation>Eine Anmerkung darf höchstens %1 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>This contact is no longer in the address book.</source>
        <translation>Dieser Kontakt ist nicht mehr im Adressbuch.</translation>
    </message>
    <message>
        <source>The saved contacts could not be read. Contacts you add now start a new list.</source>
        <translation>Die gespeicherten Kontakte konnten nicht gelesen werden. Neue Kontakte beginnen eine neue Liste.</translation>
    </message>
    <message>
        <source>Some saved contacts could not be read (%1). They are left out at the next save.</source>
        <translation>Einige gespeicherte Kontakte waren nicht lesbar (%1). Beim nächsten Speichern entfallen sie.</translation>
    </message>
</context>
<context>
    <name>ContactsScreen</name>
    <message>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <source>Add contact</source>
        <translation>Kontakt hinzufügen</translation>
    </message>
    <message>
        <source>No contacts yet</source>
        <translation>Noch keine Kontakte</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source>Edit contact</source>
        <translation>Kontakt bearbeiten</translation>
    </message>
    <message>
        <source>Edit contact %1</source>
        <translation>Kontakt %1 bearbeiten</translation>
    </message>
    <message>
        <source>Remove contact</source>
        <translation>Kontakt entfernen</translation>
    </message>
    <message>
        <source>Remove contact %1</source>
        <translation>Kontakt %1 entfernen</translation>
    </message>
    <message>
        <source>Remove %1 from your contacts?</source>
        <translation>%1 aus Ihren Kontakten entfernen?</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Could not remove the contact: %1</source>
        <translation>Der Kontakt konnte nicht entfernt werden: %1</translation>
    </message>
</context>
<context>
    <name>CreatePasswordScreen</name>
    <message>
        <source>CREATE WALLET</source>
        <translation>WALLET ERSTELLEN</translation>
    </message>
    <message>
        <source>Create password</source>
        <translation>Passwort erstellen</translation>
    </message>
    <message>
        <source>This unlocks your Orvan wallet only on this device</source>
        <translation>Damit entsperren Sie Ihre Orvan-Wallet nur auf diesem Gerät</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>I understand that Orvan cannot recover this password for me.</source>
        <translation>Mir ist bewusst, dass Orvan dieses Passwort nicht für mich wiederherstellen kann.</translation>
    </message>
    <message>
        <source>Failed to create wallet. Please try again.</source>
        <translation>Die Wallet konnte nicht erstellt werden. Bitte versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>CreateWalletScreen</name>
    <message>
        <source>Processing...</source>
        <translation>Wird verarbeitet...</translation>
    </message>
    <message>
        <source>Failed to process. Please try again.</source>
        <translation>Die Verarbeitung ist fehlgeschlagen. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Failed to create wallet. Please try again.</source>
        <translation>Die Wallet konnte nicht erstellt werden. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Create password</source>
        <translation>Passwort erstellen</translation>
    </message>
    <message>
        <source>This unlocks your Orvan wallet only on this device</source>
        <translation>Damit entsperren Sie Ihre Orvan-Wallet nur auf diesem Gerät</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>I understand that Orvan cannot recover this password for me.</source>
        <translation>Mir ist bewusst, dass Orvan dieses Passwort nicht für mich wiederherstellen kann.</translation>
    </message>
    <message>
        <source>CREATE WALLET</source>
        <translation>WALLET ERSTELLEN</translation>
    </message>
    <message>
        <source>Generate Recovery Phrase</source>
        <translation>Phrase erzeugen</translation>
    </message>
    <message>
        <source>Secure your wallet</source>
        <translation>Sichern Sie Ihre Wallet</translation>
    </message>
    <message>
        <source>These recovery phrases are the only way to restore your wallet. Write it down in order on a piece of paper and store it in a safe place.</source>
        <translation>Diese Wiederherstellungsphrase ist die einzige Möglichkeit, Ihre Wallet wiederherzustellen. Schreiben Sie sie in der richtigen Reihenfolge auf ein Blatt Papier und bewahren Sie es an einem sicheren Ort auf.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>SUBMIT</source>
        <translation>BESTÄTIGEN</translation>
    </message>
    <message>
        <source>Verify Secret Recovery Keys</source>
        <translation>Geheime Wiederherstellungsphrase prüfen</translation>
    </message>
    <message>
        <source>Enter the secret recovery keys given to you in the correct order.</source>
        <translation>Geben Sie die Wörter Ihrer geheimen Wiederherstellungsphrase in der richtigen Reihenfolge ein.</translation>
    </message>
    <message>
        <source>Paste your recovery phrase here</source>
        <translation>Wiederherstellungsphrase hier einfügen</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Word %1</source>
        <translation>Wort %1</translation>
    </message>
    <message>
        <source>VERIFY</source>
        <translation>PRÜFEN</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Congratulations!</source>
        <translation>Herzlichen Glückwunsch!</translation>
    </message>
    <message>
        <source>You have successfully created your Orvan wallet.</source>
        <translation>Sie haben Ihre Orvan-Wallet erfolgreich erstellt.</translation>
    </message>
    <message>
        <source>GO TO WALLET</source>
        <translation>ZUR WALLET</translation>
    </message>
    <message>
        <source>Invalid recovery phrase. Please check and try again.</source>
        <translation>Ungültige Wiederherstellungsphrase. Bitte prüfen Sie sie und versuchen Sie es erneut.</translation>
    </message>
    <message numerus="yes">
        <source>The clipboard no longer holds the phrase (it is cleared after %n seconds).</source>
        <translation>
            <numerusform>Die Zwischenablage enthält die Phrase nicht mehr (sie wird nach %n Sekunde geleert).</numerusform>
            <numerusform>Die Zwischenablage enthält die Phrase nicht mehr (sie wird nach %n Sekunden geleert).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DiagnosticsButtons</name>
    <message>
        <source>Save diagnostics</source>
        <translation>Diagnose speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>Copy diagnostics</source>
        <translation>Diagnose kopieren</translation>
    </message>
    <message>
        <source>Save diagnostics…</source>
        <translation>Diagnose speichern…</translation>
    </message>
</context>
<context>
    <name>DiagnosticsReport</name>
    <message>
        <source>Diagnostics copied. Nothing secret is in them; addresses are shortened.</source>
        <translation>Diagnose kopiert. Sie enthält nichts Geheimes; Adressen sind gekürzt.</translation>
    </message>
    <message>
        <source>Diagnostics saved to %1</source>
        <translation>Diagnose gespeichert unter %1</translation>
    </message>
    <message>
        <source>Could not save the diagnostics to %1: %2</source>
        <translation>Die Diagnose konnte nicht unter %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>DiagnosticsSection</name>
    <message>
        <source>A report to send when asking for help: the versions, the settings, what each node last answered, the mining programs and the recent log lines. Keys, recovery words and passwords are never in it; addresses are shortened.</source>
        <translation>Ein Bericht, den Sie mitschicken, wenn Sie um Hilfe bitten: die Versionen, die Einstellungen, die letzte Antwort jedes Knotens, die Mining-Programme und die letzten Protokollzeilen. Schlüssel, Wiederherstellungswörter und Passwörter sind nie darin enthalten; Adressen werden gekürzt.</translation>
    </message>
</context>
<context>
    <name>HistoryExportButton</name>
    <message>
        <source>History exported to %1</source>
        <translation>Verlauf nach %1 exportiert</translation>
    </message>
    <message>
        <source>Could not export the history to %1: %2</source>
        <translation>Der Verlauf konnte nicht nach %1 exportiert werden: %2</translation>
    </message>
    <message numerus="yes">
        <source>Export CSV (%n)</source>
        <translation>
            <numerusform>CSV exportieren (%n)</numerusform>
            <numerusform>CSV exportieren (%n)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exports the %n transactions shown</source>
        <translation>
            <numerusform>Exportiert die angezeigte Transaktion</numerusform>
            <numerusform>Exportiert die %n angezeigten Transaktionen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistorySearchBar</name>
    <message>
        <source>Search transactions</source>
        <translation>Transaktionen suchen</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Date range</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>From date</source>
        <translation>Startdatum</translation>
    </message>
    <message>
        <source>To date</source>
        <translation>Enddatum</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>The new language shows from the next start.</source>
        <translation>Die neue Sprache gilt ab dem nächsten Start.</translation>
    </message>
</context>
<context>
    <name>LanguageSection</name>
    <message>
        <source>The language of the wallet</source>
        <translation>Sprache der Wallet</translation>
    </message>
    <message>
        <source>System language</source>
        <translation>Systemsprache</translation>
    </message>
    <message>
        <source>Set by ORVAN_LANGUAGE in the environment.</source>
        <translation>Durch ORVAN_LANGUAGE in der Umgebung festgelegt.</translation>
    </message>
    <message>
        <source>The language could not be saved.</source>
        <translation>Die Sprache konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>LoadWalletScreen</name>
    <message>
        <source>Load Existing Wallet</source>
        <translation>Vorhandene Wallet laden</translation>
    </message>
    <message>
        <source>Verify Secret Recovery Keys</source>
        <translation>Geheime Wiederherstellungsphrase prüfen</translation>
    </message>
    <message>
        <source>Enter your 24-word recovery phrase in the correct order.</source>
        <translation>Geben Sie Ihre Wiederherstellungsphrase aus 24 Wörtern in der richtigen Reihenfolge ein.</translation>
    </message>
    <message>
        <source>Paste Recovery Phrase</source>
        <translation>Wiederherstellungsphrase einfügen</translation>
    </message>
    <message>
        <source>Paste your 24-word phrase here</source>
        <translation>24 Wörter hier einfügen</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Enter Recovery Words</source>
        <translation>Wiederherstellungswörter eingeben</translation>
    </message>
    <message>
        <source>Word %1</source>
        <translation>Wort %1</translation>
    </message>
    <message>
        <source>VERIFY AND LOAD WALLET</source>
        <translation>PRÜFEN UND WALLET LADEN</translation>
    </message>
    <message>
        <source>No text found in clipboard.</source>
        <translation>Die Zwischenablage enthält keinen Text.</translation>
    </message>
    <message numerus="yes">
        <source>Recovery phrase must contain exactly %n words.</source>
        <translation>
            <numerusform>Die Wiederherstellungsphrase muss genau %n Wort enthalten.</numerusform>
            <numerusform>Die Wiederherstellungsphrase muss genau %n Wörter enthalten.</numerusform>
        </translation>
    </message>
    <message>
        <source>Error processing clipboard data</source>
        <translation>Fehler beim Verarbeiten der Zwischenablage</translation>
    </message>
    <message>
        <source>Required</source>
        <translation>Erforderlich</translation>
    </message>
    <message>
        <source>Please fill in all words</source>
        <translation>Bitte füllen Sie alle Wörter aus</translation>
    </message>
    <message>
        <source>Duplicate words detected in recovery phrase</source>
        <translation>Die Wiederherstellungsphrase enthält doppelte Wörter</translation>
    </message>
    <message>
        <source>An error occurred while validating the recovery phrase</source>
        <translation>Beim Prüfen der Wiederherstellungsphrase ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>Invalid recovery phrase. Please try again.</source>
        <translation>Ungültige Wiederherstellungsphrase. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
    <message>
        <source>Wallet loaded successfully!</source>
        <translation>Wallet erfolgreich geladen!</translation>
    </message>
</context>
<context>
    <name>MainMenuScreen</name>
    <message>
        <source>Welcome to Orvan</source>
        <translation>Willkommen bei Orvan</translation>
    </message>
    <message>
        <source>Your secure gateway to the decentralized web</source>
        <translation>Ihr sicherer Zugang zum dezentralen Web</translation>
    </message>
    <message>
        <source>Create a New Wallet</source>
        <translation>Neue Wallet erstellen</translation>
    </message>
    <message>
        <source>Load Existing Wallet</source>
        <translation>Vorhandene Wallet laden</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Network settings</source>
        <translation>Netzwerkeinstellungen</translation>
    </message>
</context>
<context>
    <name>MessageBar</name>
    <message>
        <source>Dismiss</source>
        <translation>Ausblenden</translation>
    </message>
</context>
<context>
    <name>MiningDashboard</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Guthaben</translation>
    </message>
    <message>
        <source>⚠️ Error loading balance</source>
        <translation>⚠️ Fehler beim Laden des Guthabens</translation>
    </message>
    <message>
        <source>Mining Status</source>
        <translation>Mining-Status</translation>
    </message>
    <message>
        <source>Cloudflared</source>
        <translation>Cloudflared</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Mining</source>
        <translation>Mining</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>Schnellaktionen</translation>
    </message>
    <message>
        <source>Start Mining</source>
        <translation>Mining starten</translation>
    </message>
    <message>
        <source>Stop Mining</source>
        <translation>Mining stoppen</translation>
    </message>
    <message>
        <source>Check Cloudflared</source>
        <translation>Cloudflared prüfen</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Mining Dashboard</source>
        <translation>Mining-Übersicht</translation>
    </message>
    <message>
        <source>Current Balance</source>
        <translation>Aktuelles Guthaben</translation>
    </message>
    <message>
        <source>Cloudflared Configuration</source>
        <translation>Cloudflared-Konfiguration</translation>
    </message>
    <message>
        <source>Enter your server URL</source>
        <translation>Server-URL eingeben</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Start Server</source>
        <translation>Server starten</translation>
    </message>
    <message>
        <source>Stop Server</source>
        <translation>Server stoppen</translation>
    </message>
    <message>
        <source>Check Status</source>
        <translation>Status prüfen</translation>
    </message>
    <message>
        <source>Current Balance %1</source>
        <translation>Aktuelles Guthaben %1</translation>
    </message>
    <message>
        <source>Balance %1 OVN</source>
        <translation>Guthaben %1 OVN</translation>
    </message>
    <message>
        <source>Please enter a URL first</source>
        <translation>Bitte geben Sie zuerst eine URL ein</translation>
    </message>
    <message>
        <source>Please install Cloudflared first</source>
        <translation>Bitte installieren Sie zuerst Cloudflared</translation>
    </message>
    <message>
        <source>Terminal output copied to clipboard</source>
        <translation>Terminalausgabe in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Cloudflare URL copied to clipboard</source>
        <translation>Cloudflare-URL in die Zwischenablage kopiert</translation>
    </message>
</context>
<context>
    <name>ModalSpinner</name>
    <message>
        <source>Please wait</source>
        <translation>Bitte warten</translation>
    </message>
</context>
<context>
    <name>MyApp</name>
    <message>
        <source>Received %1 OVN</source>
        <translation>%1 OVN empfangen</translation>
    </message>
</context>
<context>
    <name>NetworkSection</name>
    <message>
        <source>Every request of the wallet (nodes, key service, phrase service) goes through the proxy chosen here, and the proxy looks up the server names. While the proxy cannot be reached, nothing is sent.</source>
        <translation>Jede Anfrage der Wallet (Knoten, Schlüsseldienst, Phrasendienst) geht über den hier gewählten Proxy, und der Proxy löst die Servernamen auf. Solange der Proxy nicht erreichbar ist, wird nichts gesendet.</translation>
    </message>
    <message>
        <source>Send the wallet&apos;s requests through</source>
        <translation>Anfragen der Wallet senden über</translation>
    </message>
    <message>
        <source>No proxy</source>
        <translation>Kein Proxy</translation>
    </message>
    <message>
        <source>SOCKS5 proxy</source>
        <translation>SOCKS5-Proxy</translation>
    </message>
    <message>
        <source>Tor (port %1)</source>
        <translation>Tor (Port %1)</translation>
    </message>
    <message>
        <source>Tor Browser (port %1)</source>
        <translation>Tor-Browser (Port %1)</translation>
    </message>
    <message>
        <source>Proxy host</source>
        <translation>Proxy-Host</translation>
    </message>
    <message>
        <source>Proxy port</source>
        <translation>Proxy-Port</translation>
    </message>
    <message>
        <source>User name (optional)</source>
        <translation>Benutzername (optional)</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Passwort (optional)</translation>
    </message>
    <message>
        <source>Use this proxy</source>
        <translation>Diesen Proxy verwenden</translation>
    </message>
    <message>
        <source>Tor does not reach services on this computer, such as the devnet: with Tor chosen, requests to them fail.</source>
        <translation>Tor erreicht keine Dienste auf diesem Computer, etwa das Devnet: Mit Tor schlagen Anfragen an sie fehl.</translation>
    </message>
    <message>
        <source>Set by ORVAN_PROXY in the environment.</source>
        <translation>Durch ORVAN_PROXY in der Umgebung festgelegt.</translation>
    </message>
    <message>
        <source>The proxy choice could not be saved; it holds until the wallet closes.</source>
        <translation>Die Proxy-Wahl konnte nicht gespeichert werden; sie gilt, bis die Wallet geschlossen wird.</translation>
    </message>
    <message>
        <source>Requests now go straight to the servers.</source>
        <translation>Anfragen gehen jetzt direkt an die Server.</translation>
    </message>
    <message>
        <source>Requests now go through %1.</source>
        <translation>Anfragen gehen jetzt über %1.</translation>
    </message>
    <message>
        <source>Enter the proxy&apos;s host and a port from 1 to 65535.</source>
        <translation>Geben Sie den Host des Proxys und einen Port von 1 bis 65535 ein.</translation>
    </message>
    <message>
        <source>The proxy password could not be kept in the keyring; it holds until the wallet closes. %1</source>
        <translation>Das Proxy-Passwort konnte nicht im Schlüsselbund abgelegt werden; es gilt, bis die Wallet geschlossen wird. %1</translation>
    </message>
</context>
<context>
    <name>NetworkSettingsScreen</name>
    <message>
        <source>Network settings</source>
        <translation>Netzwerkeinstellungen</translation>
    </message>
</context>
<context>
    <name>NodeListSection</name>
    <message>
        <source>Move up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Remove node</source>
        <translation>Knoten entfernen</translation>
    </message>
    <message>
        <source>Remove node %1</source>
        <translation>Knoten %1 entfernen</translation>
    </message>
    <message>
        <source>The wallet asks these nodes in this order. A change is used from the next refresh of the balance.</source>
        <translation>Die Wallet fragt diese Knoten in dieser Reihenfolge. Eine Änderung gilt ab der nächsten Aktualisierung des Guthabens.</translation>
    </message>
    <message>
        <source>Node URL</source>
        <translation>Knoten-URL</translation>
    </message>
    <message>
        <source>Add node</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Reset to defaults</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>Enter a node URL such as https://node.example.</source>
        <translation>Geben Sie eine Knoten-URL ein, etwa https://node.example.</translation>
    </message>
    <message>
        <source>Only https:// node URLs can be added; plain http:// only to this computer.</source>
        <translation>Nur https://-Knoten-URLs können hinzugefügt werden; einfaches http:// nur zu diesem Computer.</translation>
    </message>
    <message>
        <source>This node is already in the list.</source>
        <translation>Dieser Knoten ist bereits in der Liste.</translation>
    </message>
    <message numerus="yes">
        <source>The list holds at most %n node(s). Remove one before adding another.</source>
        <translation>
            <numerusform>Die Liste fasst höchstens %n Knoten. Entfernen Sie einen, bevor Sie einen weiteren hinzufügen.</numerusform>
            <numerusform>Die Liste fasst höchstens %n Knoten. Entfernen Sie einen, bevor Sie einen weiteren hinzufügen.</numerusform>
        </translation>
    </message>
    <message>
        <source>The last node cannot be removed: the wallet needs one to read the balance.</source>
        <translation>Der letzte Knoten kann nicht entfernt werden: Die Wallet braucht einen, um das Guthaben zu lesen.</translation>
    </message>
</context>
<context>
    <name>NodeStatusLine</name>
    <message>
        <source>just now</source>
        <translation>gerade eben</translation>
    </message>
    <message numerus="yes">
        <source>%n s ago</source>
        <translation>
            <numerusform>vor %n s</numerusform>
            <numerusform>vor %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n min ago</source>
        <translation>
            <numerusform>vor %n min</numerusform>
            <numerusform>vor %n min</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n h ago</source>
        <translation>
            <numerusform>vor %n h</numerusform>
            <numerusform>vor %n h</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 kB</source>
        <translation>%1 kB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>1 block</source>
        <translation>1 Block</translation>
    </message>
    <message numerus="yes">
        <source>%n blocks</source>
        <translation>
            <numerusform>%n Block</numerusform>
            <numerusform>%n Blöcke</numerusform>
        </translation>
    </message>
    <message>
        <source>Reading the chain from %1: %2</source>
        <translation>Blockchain wird von %1 gelesen: %2</translation>
    </message>
    <message>
        <source>1 node</source>
        <translation>1 Knoten</translation>
    </message>
    <message numerus="yes">
        <source>%n nodes</source>
        <translation>
            <numerusform>%n Knoten</numerusform>
            <numerusform>%n Knoten</numerusform>
        </translation>
    </message>
    <message>
        <source> · last chain from %1, %2, %3</source>
        <translation> · letzte Blockchain von %1, %2, %3</translation>
    </message>
    <message>
        <source> · no chain read yet</source>
        <translation> · noch keine Blockchain gelesen</translation>
    </message>
    <message>
        <source>Shows every stored node and how it last answered</source>
        <translation>Zeigt alle gespeicherten Knoten und wie sie zuletzt geantwortet haben</translation>
    </message>
    <message numerus="yes">
        <source>about %n s left</source>
        <translation>
            <numerusform>noch etwa %n s</numerusform>
            <numerusform>noch etwa %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n min left</source>
        <translation>
            <numerusform>noch etwa %n min</numerusform>
            <numerusform>noch etwa %n min</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n h left</source>
        <translation>
            <numerusform>noch etwa %n h</numerusform>
            <numerusform>noch etwa %n h</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>1 newer block from %1 waits for another node to confirm it</source>
        <translation>1 neuerer Block von %1 wartet auf die Bestätigung durch einen weiteren Knoten</translation>
    </message>
    <message numerus="yes">
        <source>%n newer blocks from %1 wait for another node to confirm them</source>
        <translation>
            <numerusform>%n neuerer Block von %1 wartet auf die Bestätigung durch einen weiteren Knoten</numerusform>
            <numerusform>%n neuere Blöcke von %1 warten auf die Bestätigung durch einen weiteren Knoten</numerusform>
        </translation>
    </message>
    <message>
        <source>Balance unconfirmed: only %1 gave this chain</source>
        <translation>Guthaben unbestätigt: nur %1 lieferte diese Blockchain</translation>
    </message>
    <message>
        <source>1 transaction has an invalid time</source>
        <translation>1 Transaktion hat eine ungültige Zeit</translation>
    </message>
    <message numerus="yes">
        <source>%n transactions have an invalid time</source>
        <translation>
            <numerusform>%n Transaktion hat eine ungültige Zeit</numerusform>
            <numerusform>%n Transaktionen haben eine ungültige Zeit</numerusform>
        </translation>
    </message>
    <message>
        <source>Proxy not reachable: %1</source>
        <translation>Proxy nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>Nodes disagree: %1 did not answer.</source>
        <translation>Knoten uneinig: %1 hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Nodes disagree: %1 has another chain of the same length.</source>
        <translation>Knoten uneinig: %1 hat eine andere Blockchain gleicher Länge.</translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 is %2 blocks behind.</source>
        <translation>
            <numerusform>Knoten uneinig: %1 liegt %2 Block zurück.</numerusform>
            <numerusform>Knoten uneinig: %1 liegt %2 Blöcke zurück.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 is %2 blocks behind on another chain.</source>
        <translation>
            <numerusform>Knoten uneinig: %1 liegt auf einer anderen Blockchain %2 Block zurück.</numerusform>
            <numerusform>Knoten uneinig: %1 liegt auf einer anderen Blockchain %2 Blöcke zurück.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 says it is %2 blocks ahead but did not answer.</source>
        <translation>
            <numerusform>Knoten uneinig: %1 gibt an, %2 Block voraus zu sein, hat aber nicht geantwortet.</numerusform>
            <numerusform>Knoten uneinig: %1 gibt an, %2 Blöcke voraus zu sein, hat aber nicht geantwortet.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 is %2 blocks ahead on another chain.</source>
        <translation>
            <numerusform>Knoten uneinig: %1 liegt auf einer anderen Blockchain %2 Block voraus.</numerusform>
            <numerusform>Knoten uneinig: %1 liegt auf einer anderen Blockchain %2 Blöcke voraus.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeStatusScreen</name>
    <message>
        <source>answered in %1 ms</source>
        <translation>hat in %1 ms geantwortet</translation>
    </message>
    <message>
        <source>refused with status %1</source>
        <translation>abgelehnt mit Status %1</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>not yet asked</source>
        <translation>noch nicht angefragt</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Knoten</translation>
    </message>
    <message>
        <source>The nodes this wallet knows, in the order they are asked, and how each last answered.</source>
        <translation>Die Knoten, die diese Wallet kennt, in der Reihenfolge, in der sie angefragt werden, und wie jeder zuletzt geantwortet hat.</translation>
    </message>
    <message>
        <source>at block %1 (%2…)</source>
        <translation>bei Block %1 (%2…)</translation>
    </message>
</context>
<context>
    <name>OnboardingScreen</name>
    <message>
        <source>Welcome to Orvantis!</source>
        <translation>Willkommen bei Orvantis!</translation>
    </message>
    <message>
        <source>Trusted by millions, Orvantis Wallets is a secure wallet making the world of web3 accessible to all.</source>
        <translation>Millionen vertrauen Orvantis Wallets: eine sichere Wallet, die die Welt von Web3 allen zugänglich macht.</translation>
    </message>
    <message>
        <source>Manage your digital assets</source>
        <translation>Verwalten Sie Ihre digitalen Werte</translation>
    </message>
    <message>
        <source>Store, spend and send digital assets .</source>
        <translation>Digitale Werte aufbewahren, ausgeben und senden.</translation>
    </message>
    <message>
        <source>Your gateway to web3</source>
        <translation>Ihr Zugang zu Web3</translation>
    </message>
    <message>
        <source>Login with Orvantis and make transactions to invest, earn, play games, sell and more!</source>
        <translation>Melden Sie sich mit Orvantis an und tätigen Sie Transaktionen, um zu investieren, zu verdienen, zu spielen, zu verkaufen und vieles mehr!</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>Einführung</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>Los geht&apos;s</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>PasswordEntryScreen</name>
    <message>
        <source>Welcome Back!</source>
        <translation>Willkommen zurück!</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Entsperren</translation>
    </message>
    <message>
        <source>Incorrect password. Please try again.</source>
        <translation>Falsches Passwort. Bitte versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>PasswordSection</name>
    <message>
        <source>Change password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>Aktuelles Passwort</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Repeat new password</source>
        <translation>Neues Passwort wiederholen</translation>
    </message>
    <message numerus="yes">
        <source>At least %n characters.</source>
        <translation>
            <numerusform>Mindestens %n Zeichen.</numerusform>
            <numerusform>Mindestens %n Zeichen.</numerusform>
        </translation>
    </message>
    <message>
        <source>The new passwords do not match.</source>
        <translation>Die neuen Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>Passwort speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Incorrect password. Please try again.</source>
        <translation>Falsches Passwort. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The new password could not be saved. The password is unchanged.</source>
        <translation>Das neue Passwort konnte nicht gespeichert werden. Das Passwort bleibt unverändert.</translation>
    </message>
    <message>
        <source>Your new password is saved.</source>
        <translation>Ihr neues Passwort ist gespeichert.</translation>
    </message>
</context>
<context>
    <name>PaymentText</name>
    <message>
        <source>it is empty</source>
        <translation>er ist leer</translation>
    </message>
    <message>
        <source>it has a sign</source>
        <translation>er hat ein Vorzeichen</translation>
    </message>
    <message>
        <source>it has an exponent</source>
        <translation>er hat einen Exponenten</translation>
    </message>
    <message>
        <source>it has digit grouping</source>
        <translation>er hat Tausendertrennzeichen</translation>
    </message>
    <message>
        <source>it has a decimal comma</source>
        <translation>er hat ein Dezimalkomma</translation>
    </message>
    <message>
        <source>it has more than %1 decimals</source>
        <translation>er hat mehr als %1 Nachkommastellen</translation>
    </message>
    <message>
        <source>it is zero</source>
        <translation>er ist null</translation>
    </message>
    <message>
        <source>it is too large to be exact</source>
        <translation>er ist zu groß, um genau zu sein</translation>
    </message>
    <message>
        <source>it is not a plain decimal like 12.5</source>
        <translation>er ist keine einfache Dezimalzahl wie 12.5</translation>
    </message>
    <message>
        <source>This payment link is longer than %1 characters</source>
        <translation>Dieser Zahlungslink ist länger als %1 Zeichen</translation>
    </message>
    <message>
        <source>This payment link is not an OVN link</source>
        <translation>Dieser Zahlungslink ist kein OVN-Link</translation>
    </message>
    <message>
        <source>This payment link has no address</source>
        <translation>Dieser Zahlungslink hat keine Adresse</translation>
    </message>
    <message>
        <source>This payment link has an address of the wrong form</source>
        <translation>Dieser Zahlungslink hat eine Adresse in falscher Form</translation>
    </message>
    <message>
        <source>This payment link has an invalid amount: %1</source>
        <translation>Dieser Zahlungslink hat einen ungültigen Betrag: %1</translation>
    </message>
    <message>
        <source>This payment link is not valid text</source>
        <translation>Dieser Zahlungslink ist kein gültiger Text</translation>
    </message>
    <message>
        <source>This payment link has a badly encoded %1</source>
        <translation>In diesem Zahlungslink ist %1 falsch kodiert</translation>
    </message>
    <message>
        <source>This payment link names %1 more than once</source>
        <translation>Dieser Zahlungslink nennt %1 mehr als einmal</translation>
    </message>
    <message>
        <source>This payment link needs a feature this wallet does not have (%1)</source>
        <translation>Dieser Zahlungslink braucht eine Funktion, die diese Wallet nicht hat (%1)</translation>
    </message>
</context>
<context>
    <name>PhraseWordGrid</name>
    <message>
        <source>Recovery phrase copied to clipboard</source>
        <translation>Wiederherstellungsphrase in die Zwischenablage kopiert</translation>
    </message>
    <message numerus="yes">
        <source>The copied phrase is cleared from the clipboard after %n seconds.</source>
        <translation>
            <numerusform>Die kopierte Phrase wird nach %n Sekunde aus der Zwischenablage gelöscht.</numerusform>
            <numerusform>Die kopierte Phrase wird nach %n Sekunden aus der Zwischenablage gelöscht.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Ausgewählt</translation>
    </message>
</context>
<context>
    <name>QRScannerScreen</name>
    <message>
        <source>Camera view</source>
        <translation>Kamerabild</translation>
    </message>
    <message>
        <source>Scan QR Code</source>
        <translation>QR-Code scannen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>No camera found. Connect a camera to scan a QR code.</source>
        <translation>Keine Kamera gefunden. Schließen Sie eine Kamera an, um einen QR-Code zu scannen.</translation>
    </message>
    <message>
        <source>The camera could not be started.</source>
        <translation>Die Kamera konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The camera could not be used: %1</source>
        <translation>Die Kamera konnte nicht verwendet werden: %1</translation>
    </message>
</context>
<context>
    <name>ReceiveScreen</name>
    <message>
        <source>Receive</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>No public address found</source>
        <translation>Keine öffentliche Adresse gefunden</translation>
    </message>
    <message>
        <source>Address copied to clipboard</source>
        <translation>Adresse in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>QR code of your address</source>
        <translation>QR-Code Ihrer Adresse</translation>
    </message>
    <message>
        <source>Scan the QR code to receive payment</source>
        <translation>Scannen Sie den QR-Code, um eine Zahlung zu empfangen</translation>
    </message>
    <message>
        <source>Copies the full address</source>
        <translation>Kopiert die vollständige Adresse</translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>REQUEST PAYMENT</source>
        <translation>ZAHLUNG ANFORDERN</translation>
    </message>
    <message>
        <source>Payment request functionality not implemented yet</source>
        <translation>Zahlungsanforderungen sind noch nicht umgesetzt</translation>
    </message>
    <message>
        <source>Request amount</source>
        <translation>Angeforderter Betrag</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <source>Copy payment link</source>
        <translation>Zahlungslink kopieren</translation>
    </message>
    <message>
        <source>Payment link copied to clipboard</source>
        <translation>Zahlungslink in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Invalid amount: %1</source>
        <translation>Ungültiger Betrag: %1</translation>
    </message>
    <message>
        <source>QR code of your payment request</source>
        <translation>QR-Code Ihrer Zahlungsanforderung</translation>
    </message>
</context>
<context>
    <name>RecoverySection</name>
    <message>
        <source>The recovery phrase is the only way to restore your wallet. It is shown after your password is checked.</source>
        <translation>Die Wiederherstellungsphrase ist die einzige Möglichkeit, Ihre Wallet wiederherzustellen. Sie wird nach der Prüfung Ihres Passworts angezeigt.</translation>
    </message>
    <message>
        <source>Show recovery phrase</source>
        <translation>Phrase anzeigen</translation>
    </message>
    <message>
        <source>Set a password first: the recovery phrase is shown only after your password is checked.</source>
        <translation>Legen Sie zuerst ein Passwort fest: Die Wiederherstellungsphrase wird nur nach der Prüfung Ihres Passworts angezeigt.</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>Passwort festlegen</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Write it down in order on a piece of paper and store it in a safe place. Anyone who has these words can take your coins.</source>
        <translation>Schreiben Sie sie in der richtigen Reihenfolge auf ein Blatt Papier und bewahren Sie es an einem sicheren Ort auf. Wer diese Wörter kennt, kann über Ihre Coins verfügen.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Hide recovery phrase</source>
        <translation>Wiederherstellungsphrase ausblenden</translation>
    </message>
    <message>
        <source>Incorrect password. Please try again.</source>
        <translation>Falsches Passwort. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The recovery phrase could not be read: %1</source>
        <translation>Die Wiederherstellungsphrase konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>No recovery phrase is stored for this wallet.</source>
        <translation>Für diese Wallet ist keine Wiederherstellungsphrase gespeichert.</translation>
    </message>
</context>
<context>
    <name>ReplaceKeyQuestion</name>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>This computer holds the key of another account, whose address could not be read. Replace it?</source>
        <translation>Dieser Computer enthält den Schlüssel eines anderen Kontos, dessen Adresse nicht gelesen werden konnte. Ersetzen?</translation>
    </message>
    <message>
        <source>This computer holds the key of account %1. Replace it?</source>
        <translation>Dieser Computer enthält den Schlüssel des Kontos %1. Ersetzen?</translation>
    </message>
</context>
<context>
    <name>SendTransactionScreen</name>
    <message>
        <source>A transaction is already in progress</source>
        <translation>Es wird bereits eine Transaktion ausgeführt</translation>
    </message>
    <message>
        <source>Transaction sent successfully to %1!</source>
        <translation>Transaktion erfolgreich an %1 gesendet!</translation>
    </message>
    <message>
        <source>Send Orvantis</source>
        <translation>Orvantis senden</translation>
    </message>
    <message>
        <source>Send Orvantis Coins</source>
        <translation>Orvantis-Coins senden</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Your Wallet</source>
        <translation>Ihre Wallet</translation>
    </message>
    <message>
        <source>To</source>
        <translation>An</translation>
    </message>
    <message>
        <source>Enter recipient address</source>
        <translation>Empfängeradresse eingeben</translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation>QR-Code scannen</translation>
    </message>
    <message>
        <source>SEND</source>
        <translation>SENDEN</translation>
    </message>
    <message>
        <source>Balance: </source>
        <translation>Guthaben: </translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Sending</source>
        <translation>Wird gesendet</translation>
    </message>
    <message>
        <source>Please enter an amount</source>
        <translation>Bitte geben Sie einen Betrag ein</translation>
    </message>
    <message>
        <source>Please enter a valid number</source>
        <translation>Bitte geben Sie eine gültige Zahl ein</translation>
    </message>
    <message>
        <source>Please enter a recipient address</source>
        <translation>Bitte geben Sie eine Empfängeradresse ein</translation>
    </message>
    <message>
        <source>Failed to send transaction: </source>
        <translation>Transaktion konnte nicht gesendet werden: </translation>
    </message>
    <message>
        <source>Failed to scan QR code: </source>
        <translation>QR-Code konnte nicht gescannt werden: </translation>
    </message>
    <message>
        <source>Payment request: %1</source>
        <translation>Zahlungsanforderung: %1</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <source>Save as contact</source>
        <translation>Als Kontakt speichern</translation>
    </message>
    <message>
        <source>Failed to send transaction to any available node. Please try again later.</source>
        <translation>Die Transaktion konnte an keinen verfügbaren Knoten gesendet werden. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Error: </source>
        <translation>Fehler: </translation>
    </message>
    <message>
        <source>Failed to load wallet: </source>
        <translation>Wallet konnte nicht geladen werden: </translation>
    </message>
</context>
<context>
    <name>SettingsScreen</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Recovery phrase</source>
        <translation>Wiederherstellungsphrase</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Knoten</translation>
    </message>
    <message>
        <source>Auto-lock</source>
        <translation>Automatische Sperre</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnose</translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
</context>
<context>
    <name>StatusPill</name>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>Inaktiv</translation>
    </message>
</context>
<context>
    <name>TerminalPanel</name>
    <message>
        <source>Terminal Output</source>
        <translation>Terminalausgabe</translation>
    </message>
    <message>
        <source>Copy all</source>
        <translation>Alles kopieren</translation>
    </message>
    <message>
        <source>Clear terminal</source>
        <translation>Terminal leeren</translation>
    </message>
    <message>
        <source>Copy URL</source>
        <translation>URL kopieren</translation>
    </message>
</context>
<context>
    <name>ThemeSection</name>
    <message>
        <source>Theme</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>The theme could not be saved.</source>
        <translation>Das Design konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>TransactionDetailsScreen</name>
    <message>
        <source>Transaction Details</source>
        <translation>Transaktionsdetails</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>Copy amount</source>
        <translation>Betrag kopieren</translation>
    </message>
    <message>
        <source>Amount copied to clipboard</source>
        <translation>Betrag in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Copy date</source>
        <translation>Datum kopieren</translation>
    </message>
    <message>
        <source>Date copied to clipboard</source>
        <translation>Datum in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>To</source>
        <translation>An</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Address copied to clipboard</source>
        <translation>Adresse in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Transaction ID</source>
        <translation>Transaktions-ID</translation>
    </message>
    <message>
        <source>Copy transaction ID</source>
        <translation>Transaktions-ID kopieren</translation>
    </message>
    <message>
        <source>Transaction ID copied to clipboard</source>
        <translation>Transaktions-ID in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Your name for this transaction, kept on this computer only</source>
        <translation>Ihre Bezeichnung für diese Transaktion, nur auf diesem Computer gespeichert</translation>
    </message>
    <message>
        <source>Could not save the label: %1</source>
        <translation>Die Notiz konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Save as contact</source>
        <translation>Als Kontakt speichern</translation>
    </message>
    <message>
        <source>Contact: %1</source>
        <translation>Kontakt: %1</translation>
    </message>
    <message>
        <source>This transaction has no ID to keep a label under</source>
        <translation>Diese Transaktion hat keine ID, unter der eine Notiz gespeichert werden kann</translation>
    </message>
</context>
<context>
    <name>TransactionListModel</name>
    <message>
        <source>Sent %1 OVN to %2 on %3, transaction ID %4</source>
        <translation>Am %3 %1 OVN an %2 gesendet, Transaktions-ID %4</translation>
    </message>
    <message>
        <source>Received %1 OVN from %2 on %3, transaction ID %4</source>
        <translation>Am %3 %1 OVN von %2 empfangen, Transaktions-ID %4</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>%1, %2, %3 OVN</source>
        <translation>%1, %2, %3 OVN</translation>
    </message>
    <message>
        <source>Unknown date</source>
        <translation>Unbekanntes Datum</translation>
    </message>
    <message>
        <source>Sent %1 OVN to %2 at an unknown time, transaction ID %3</source>
        <translation>Zu unbekannter Zeit %1 OVN an %2 gesendet, Transaktions-ID %3</translation>
    </message>
    <message>
        <source>Received %1 OVN from %2 at an unknown time, transaction ID %3</source>
        <translation>Zu unbekannter Zeit %1 OVN von %2 empfangen, Transaktions-ID %3</translation>
    </message>
    <message>
        <source>Sent to %1</source>
        <translation>Gesendet an %1</translation>
    </message>
    <message>
        <source>Received from %1</source>
        <translation>Empfangen von %1</translation>
    </message>
</context>
<context>
    <name>WalletScreen</name>
    <message>
        <source>Error loading wallet</source>
        <translation>Fehler beim Laden der Wallet</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Wallet</source>
        <translation>Wallet</translation>
    </message>
    <message>
        <source>Mining</source>
        <translation>Mining</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Wallet Overview</source>
        <translation>Wallet-Übersicht</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Total Balance</source>
        <translation>Gesamtguthaben</translation>
    </message>
    <message>
        <source>Receive</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Recent Transactions</source>
        <translation>Letzte Transaktionen</translation>
    </message>
    <message>
        <source>No transactions yet</source>
        <translation>Noch keine Transaktionen</translation>
    </message>
    <message>
        <source>Total Balance %1 OVN</source>
        <translation>Gesamtguthaben %1 OVN</translation>
    </message>
    <message>
        <source>Logout failed: %1</source>
        <translation>Abmelden fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Logged out, but could not remove: %1</source>
        <translation>Abgemeldet, aber Folgendes konnte nicht entfernt werden: %1</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>The saved transaction labels could not be read. Labels you add now start a new list.</source>
        <translation>Die gespeicherten Transaktionsnotizen konnten nicht gelesen werden. Neue Notizen beginnen eine neue Liste.</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <source>No transactions match the search</source>
        <translation>Keine Transaktion passt zur Suche</translation>
    </message>
    <message>
        <source>the private key</source>
        <translation>der private Schlüssel</translation>
    </message>
    <message>
        <source>the recovery words</source>
        <translation>die Wiederherstellungswörter</translation>
    </message>
    <message>
        <source>the private key in the mining node&apos;s accounts file</source>
        <translation>der private Schlüssel in der Kontendatei des Mining-Knotens</translation>
    </message>
    <message>
        <source>the account&apos;s history kept for quick refreshes</source>
        <translation>der für schnelle Aktualisierungen gespeicherte Verlauf des Kontos</translation>
    </message>
    <message>
        <source>the transaction labels</source>
        <translation>die Transaktionsnotizen</translation>
    </message>
    <message>
        <source>the contacts</source>
        <translation>die Kontakte</translation>
    </message>
    <message>
        <source>the preferences</source>
        <translation>die Einstellungen</translation>
    </message>
</context>
<context>
    <name>WordFieldChain</name>
    <message>
        <source>Suggested words</source>
        <translation>Vorgeschlagene Wörter</translation>
    </message>
    <message>
        <source>not a recovery word</source>
        <translation>kein Wiederherstellungswort</translation>
    </message>
    <message>
        <source>These words are not a valid recovery phrase. Check their order and spelling.</source>
        <translation>Diese Wörter sind keine gültige Wiederherstellungsphrase. Prüfen Sie Reihenfolge und Schreibweise.</translation>
    </message>
</context>
</TS>
