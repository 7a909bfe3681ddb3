#pragma once

// Keeps the process out of core files and debuggers of other users: a crash must not leave the
// private key or the recovery words on disk. True when both settings took (always on other systems).
bool disableCoreDumps();
