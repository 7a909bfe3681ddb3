#include "platform/CoreDumps.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

bool disableCoreDumps()
{
    bool ok = true;
#ifdef Q_OS_LINUX
    // Also stops ptrace attaches by the same user's processes and /proc/<pid>/mem reads.
    ok = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
#endif
#ifdef Q_OS_UNIX
    const rlimit none{0, 0};
    ok = setrlimit(RLIMIT_CORE, &none) == 0 && ok;
#endif
    return ok;
}
