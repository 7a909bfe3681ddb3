#pragma once

#include <QString>

#include <functional>

// Writes one plain diagnostic line to standard output and flushes it, its control and
// bidirectional characters escaped (escapeControls), so text from outside cannot drive the terminal.
// Never pass a private key, a recovery word or a password through here.
void diag(const QString &line);

// `text` with C0/C1 controls written as \xNN (\n, \r, \t for those three) and the
// bidirectional controls as \uNNNN; everything else as it is.
QString escapeControls(const QString &text);

// Lets a test observe every diagnostic line (as written, escaped); returns the observer it replaced.
using DiagObserver = std::function<void(const QString &)>;
DiagObserver setDiagObserver(DiagObserver observer);
