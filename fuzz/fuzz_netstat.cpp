// The connection tables the port clean-up reads: "netstat -ano" output and /proc/net/tcp*.
#include "FuzzSupport.h"

#include "mining/PortCleaner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    for (const QString &pid : PortCleaner::pidsFromNetstat(QString::fromUtf8(bytes)))
        fuzzCheck(!pid.isEmpty() && !pid.contains(u' '), "a process id is one non-empty field");
    for (const quint64 inode : PortCleaner::socketInodesFromProcNet(QString::fromLatin1(bytes)))
        fuzzCheck(inode != 0, "no socketless rows");
    // Any port, not only the node's.
    const int port = size >= 2 ? (data[0] << 8 | data[1]) : 0;
    (void)PortCleaner::pidsFromNetstat(QString::fromUtf8(bytes), port);
    (void)PortCleaner::socketInodesFromProcNet(QString::fromLatin1(bytes), port);
    return 0;
}
