#pragma once

#include <QString>

#include <chrono>

// Puts a secret on the clipboard marked for clipboard managers not to keep
// (x-kde-passwordManagerHint: secret), and takes it off after `clearAfter` unless something
// else has been copied since. It is also taken off when the application quits.
void copySecret(const QString &text, std::chrono::milliseconds clearAfter = std::chrono::seconds(60));

// Takes the last secret copySecret put on the clipboard off it now, if it is still there
// (the wallet locks).
void clearCopiedSecret();

// Whether the wallet took the last secret it copied off the clipboard again (its time was up, the
// wallet locked), so a paste finds it gone.
bool copiedSecretWasCleared();
