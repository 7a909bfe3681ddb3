#pragma once

#include <QObject>

#include <type_traits>
#include <utility>

// Whether a state type skips announcing a value equal to the current one. Types that compare
// by value opt in; the others announce every publication.
template<class S>
inline constexpr bool kSkipsEqualStates = false;

// An application-wide holder of one immutable state value. Listeners connect to changed().
class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isClosed() const { return m_closed; }
    // Cancels the holder's timers; after it nothing is published.
    virtual void close() { m_closed = true; }

signals:
    void changed();

private:
    bool m_closed = false;
};

template<class S>
class Cubit : public CubitBase {
public:
    explicit Cubit(S initial, QObject *parent = nullptr)
        : CubitBase(parent), m_state(std::move(initial)) {}

    const S &state() const { return m_state; }

protected:
    void publish(S next)
    {
        if (isClosed())
            return;
        if constexpr (kSkipsEqualStates<S>) {
            if (m_published && next == m_state)
                return;
        }
        m_state = std::move(next);
        m_published = true;
        emit changed();
    }

private:
    S m_state;
    bool m_published = false;
};
