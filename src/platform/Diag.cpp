#include "platform/Diag.h"

#include <cstdio>

namespace {
DiagObserver &observer()
{
    static DiagObserver instance;
    return instance;
}
} // namespace

void diag(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (observer())
        observer()(line);
}

DiagObserver setDiagObserver(DiagObserver next)
{
    DiagObserver previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}
