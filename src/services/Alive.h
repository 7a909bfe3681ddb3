#pragma once

#include <QPointer>

// Raised when a service went away while a request of its own was under way: nothing of it may
// be touched any more. Not a std::exception, so no handler on the way out mistakes it for a
// failed node and carries on.
struct ServiceGone {};

template<class T>
void ensureAlive(const QPointer<T> &self)
{
    if (!self)
        throw ServiceGone{};
}
