#pragma once

#include <QString>

#include <functional>

// Writes one plain diagnostic line to standard output and flushes it.
// Never pass a private key, a recovery word or a password through here.
void diag(const QString &line);

// Lets a test observe every diagnostic line; returns the observer it replaced.
using DiagObserver = std::function<void(const QString &)>;
DiagObserver setDiagObserver(DiagObserver observer);
