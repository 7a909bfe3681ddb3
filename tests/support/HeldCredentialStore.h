#pragma once

#include "platform/CredentialStore.h"

#include <QCoroTimer>
#include <QList>

#include <stdexcept>

// A keyring in front of another whose reads or removals can be held open, as while the desktop's
// unlock prompt is up, and which refuses to remove the entries it is told to.
class HeldCredentialStore final : public CredentialStore {
public:
    explicit HeldCredentialStore(CredentialStore &inner) : m_inner(inner) {}

    bool holdReads = false;
    bool holdRemovals = false;
    QList<PrefKey> refuse;
    // Operations waiting for their hold to end, now.
    int waiting = 0;

    QCoro::Task<std::optional<QString>> read(PrefKey key) override
    {
        co_await held(holdReads);
        co_return co_await m_inner.read(key);
    }
    QCoro::Task<void> write(PrefKey key, QString value) override { co_await m_inner.write(key, std::move(value)); }
    QCoro::Task<void> remove(PrefKey key) override
    {
        co_await held(holdRemovals);
        if (refuse.contains(key))
            throw std::runtime_error("The keyring is locked");
        co_await m_inner.remove(key);
    }

private:
    QCoro::Task<void> held(const bool &hold)
    {
        if (!hold)
            co_return;
        ++waiting;
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        --waiting;
    }

    CredentialStore &m_inner;
};
