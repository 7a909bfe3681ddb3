#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Writes one plain diagnostic line to standard output and flushes it, its control and
// bidirectional characters escaped (escapeControls), so text from outside cannot drive the terminal,
// and the user:password of any URL in it dropped (withoutUrlCredentials): node and proxy URLs may
// carry a login.
// Never pass a private key, a recovery word or a password through here.
void diag(const QString &line);

// `text` with C0/C1 controls written as \xNN (\n, \r, \t for those three) and the
// bidirectional controls as \uNNNN; everything else as it is.
QString escapeControls(const QString &text);

// `text` with the user information ("user:password@") of every URL in it removed.
QString withoutUrlCredentials(const QString &text);

// The last kRecentLines lines written through diag() or, once keepQtMessages() ran, through Qt's
// qDebug/qInfo/qWarning/qCritical, oldest first, each as written (escaped) and cut to
// kRecentLineLength characters; for the diagnostics a user can hand on. Any thread.
inline constexpr int kRecentLines = 500;
inline constexpr int kRecentLineLength = 2000;
QStringList recentDiagnostics();
// Keeps Qt's own messages among the recent lines as well; the handler that was installed before
// still gets every message. Once per process: later calls do nothing.
void keepQtMessages();

// Lets a test observe every diagnostic line (as written, escaped); returns the observer it replaced.
using DiagObserver = std::function<void(const QString &)>;
DiagObserver setDiagObserver(DiagObserver observer);
