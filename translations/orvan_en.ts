<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AutoLockSection</name>
    <message numerus="yes">
        <source>%n minute</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CreateWalletScreen</name>
    <message numerus="yes">
        <source>The clipboard no longer holds the phrase (it is cleared after %n seconds).</source>
        <translation>
            <numerusform>The clipboard no longer holds the phrase (it is cleared after %n second).</numerusform>
            <numerusform>The clipboard no longer holds the phrase (it is cleared after %n seconds).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistoryExportButton</name>
    <message numerus="yes">
        <source>Export CSV (%n)</source>
        <translation>
            <numerusform>Export CSV (%n)</numerusform>
            <numerusform>Export CSV (%n)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exports the %n transactions shown</source>
        <translation>
            <numerusform>Exports the transaction shown</numerusform>
            <numerusform>Exports the %n transactions shown</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LoadWalletScreen</name>
    <message numerus="yes">
        <source>Recovery phrase must contain exactly %n words.</source>
        <translation>
            <numerusform>Recovery phrase must contain exactly %n word.</numerusform>
            <numerusform>Recovery phrase must contain exactly %n words.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeListSection</name>
    <message numerus="yes">
        <source>The list holds at most %n node(s). Remove one before adding another.</source>
        <translation>
            <numerusform>The list holds at most %n node. Remove one before adding another.</numerusform>
            <numerusform>The list holds at most %n nodes. Remove one before adding another.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeStatusLine</name>
    <message numerus="yes">
        <source>%n s ago</source>
        <translation>
            <numerusform>%n s ago</numerusform>
            <numerusform>%n s ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n min ago</source>
        <translation>
            <numerusform>%n min ago</numerusform>
            <numerusform>%n min ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n h ago</source>
        <translation>
            <numerusform>%n h ago</numerusform>
            <numerusform>%n h ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n blocks</source>
        <translation>
            <numerusform>%n block</numerusform>
            <numerusform>%n blocks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n nodes</source>
        <translation>
            <numerusform>%n node</numerusform>
            <numerusform>%n nodes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n s left</source>
        <translation>
            <numerusform>about %n s left</numerusform>
            <numerusform>about %n s left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n min left</source>
        <translation>
            <numerusform>about %n min left</numerusform>
            <numerusform>about %n min left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n h left</source>
        <translation>
            <numerusform>about %n h left</numerusform>
            <numerusform>about %n h left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n newer blocks from %1 wait for another node to confirm them</source>
        <translation>
            <numerusform>%n newer block from %1 waits for another node to confirm it</numerusform>
            <numerusform>%n newer blocks from %1 wait for another node to confirm them</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n transactions have an invalid time</source>
        <translation>
            <numerusform>%n transaction has an invalid time</numerusform>
            <numerusform>%n transactions have an invalid time</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 is %2 blocks behind.</source>
        <translation>
            <numerusform>Nodes disagree: %1 is %2 block behind.</numerusform>
            <numerusform>Nodes disagree: %1 is %2 blocks behind.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 is %2 blocks behind on another chain.</source>
        <translation>
            <numerusform>Nodes disagree: %1 is %2 block behind on another chain.</numerusform>
            <numerusform>Nodes disagree: %1 is %2 blocks behind on another chain.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 says it is %2 blocks ahead but did not answer.</source>
        <translation>
            <numerusform>Nodes disagree: %1 says it is %2 block ahead but did not answer.</numerusform>
            <numerusform>Nodes disagree: %1 says it is %2 blocks ahead but did not answer.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nodes disagree: %1 is %2 blocks ahead on another chain.</source>
        <translation>
            <numerusform>Nodes disagree: %1 is %2 block ahead on another chain.</numerusform>
            <numerusform>Nodes disagree: %1 is %2 blocks ahead on another chain.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PasswordSection</name>
    <message numerus="yes">
        <source>At least %n characters.</source>
        <translation>
            <numerusform>At least %n character.</numerusform>
            <numerusform>At least %n characters.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PhraseWordGrid</name>
    <message numerus="yes">
        <source>The copied phrase is cleared from the clipboard after %n seconds.</source>
        <translation>
            <numerusform>The copied phrase is cleared from the clipboard after %n second.</numerusform>
            <numerusform>The copied phrase is cleared from the clipboard after %n seconds.</numerusform>
        </translation>
    </message>
</context>
</TS>
