#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (a desktop logout, kill, Ctrl+C) call `onSignal` on the thread that
// runs the event loop, as if the window were closed: the handler itself only writes a byte to a
// pipe, the one thing that is safe there. Call once, from the UI thread.
void handleTerminationSignals(std::function<void()> onSignal);
