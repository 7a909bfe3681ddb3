#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>

class PreferenceStore;

// The application's fixed settings. The compiled defaults point at the devnet on this computer;
// ORVAN_NODE_URLS (comma-separated, in order), ORVAN_KEY_SERVICE_URL and ORVAN_PHRASE_SERVICE_URL
// override them, ORVAN_AUTO_LOCK_MINUTES the auto-lock period (0 turns it off) and ORVAN_PROXY
// the proxy (socks5h://HOST:PORT).
struct Settings {
    QStringList defaultNodeUrls{QStringLiteral("http://127.0.0.1:47101"),
                                QStringLiteral("http://127.0.0.1:47102")};
    QString keyServiceUrl = QStringLiteral("http://127.0.0.1:47201");
    QString phraseServiceUrl = QStringLiteral("http://127.0.0.1:47202");
    // The quick-tunnel domain whose URLs the mining dashboard picks out of the tunnel's output.
    QString tunnelDomain = QStringLiteral("trycloudflare.com");

    // A request moving less than 1 KiB per second for requestTimeout, or taking longer than
    // requestDeadline in all, is given up; a streamed chain read that keeps moving has no
    // deadline.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds requestDeadline{std::chrono::minutes(2)};
    std::chrono::milliseconds nodeUpdateInterval{std::chrono::seconds(300)};
    std::chrono::milliseconds walletRefreshInterval{std::chrono::seconds(30)};
    // A chain read that has moved no byte for this long, or far less than the link has shown,
    // has the next node asked as well; a node's tail that proves it holds our tip gets as long.
    std::chrono::milliseconds chainHedgeAfter{std::chrono::seconds(3)};
    // A node's list of nodes or its tip is a few bytes: a node that has not given it whole by
    // then fails that request (and rests), so a trickling node cannot hold up a refresh.
    std::chrono::milliseconds shortAnswerDeadline{std::chrono::seconds(3)};
    // Where the chain read so far is kept between runs (set at start to the data folder); empty
    // keeps nothing.
    QString chainStateFile;
    // The person's transaction labels (TransactionLabels), set at start to the data folder;
    // empty keeps them for the run only.
    QString labelsFile;
    // The person's contacts (AddressBook), set at start to the data folder; empty keeps them for
    // the run only.
    QString contactsFile;
    // An unlocked wallet goes back to the password screen after this long without input;
    // zero never locks.
    std::chrono::milliseconds autoLockAfter{std::chrono::minutes(15)};
    // ORVAN_AUTO_LOCK_MINUTES decided autoLockAfter; the stored choice then has no say.
    bool autoLockFromEnvironment = false;
    // ORVAN_PROXY as given (it may hold a password: never written out); when not empty it
    // decides the proxy and the stored choice has no say.
    QString proxyFromEnvironment;
    // The mining node's accounts file (KeyFile). Decided once at start and handed to the node
    // too, so both keep to one file whatever appears in the working folder meanwhile; empty,
    // no account can be stored in it.
    QString accountsFile;

    static Settings fromEnvironment();
    // Base URLs are joined to paths by plain concatenation, so they carry no trailing slash.
    static QString baseUrl(QString url);

    // The auto-lock periods a person can choose, in minutes; 0 never locks.
    static constexpr std::array<int, 6> kAutoLockChoices{0, 1, 5, 15, 30, 60};
    // The stored choice ("autoLockMinutes"), when it is one of kAutoLockChoices.
    static std::optional<int> storedAutoLockMinutes(const PreferenceStore &preferences);
    // Takes the stored choice in place of the compiled default, unless the environment decided.
    void useStoredAutoLock(const PreferenceStore &preferences);
};
