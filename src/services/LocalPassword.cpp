#include "services/LocalPassword.h"

#include "platform/AppError.h"
#include "platform/PreferenceStore.h"
#include "services/Alive.h"
#include "services/PasswordRecord.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>

namespace {
// The record of `password`, or an empty text when the system could not spare the memory.
QString hashed(const QString &password)
{
    try {
        return PasswordRecord::create(password);
    } catch (const std::exception &) {
        return QString();
    }
}
} // namespace

LocalPassword::LocalPassword(PreferenceStore &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
}

bool LocalPassword::isSet() const
{
    return m_preferences.contains(PrefKey::password);
}

QCoro::Task<void> LocalPassword::set(QString password)
{
    const QPointer<LocalPassword> self(this);
    const std::optional<QString> previous = m_preferences.string(PrefKey::password);
    // GCC 12 destroys the temporaries of a co_await expression twice: await a named future.
    QFuture<QString> hashing = QtConcurrent::run([password] { return hashed(password); });
    const QString record = co_await hashing;
    ensureAlive(self);
    if (record.isEmpty())
        throw std::runtime_error("Not enough memory to protect the password");
    if (!store(record, previous))
        throw AppError(QStringLiteral("The password could not be stored"));
}

QCoro::Task<bool> LocalPassword::verify(QString password)
{
    // Read afresh at every call: the record may have changed since the caller last looked.
    const std::optional<QString> record = m_preferences.string(PrefKey::password);
    if (!record)
        co_return false;
    QFuture<bool> checking =
        QtConcurrent::run([record = *record, password] { return PasswordRecord::verify(record, password); });
    const bool right = co_await checking;
    co_return right;
}

QCoro::Task<PasswordChange> LocalPassword::change(QString current, QString fresh)
{
    const QPointer<LocalPassword> self(this);
    const std::optional<QString> old = m_preferences.string(PrefKey::password);
    struct Outcome {
        bool wrongPassword = false;
        QString record;
    };
    QFuture<Outcome> hashing = QtConcurrent::run([old, current, fresh] {
        if (old && !PasswordRecord::verify(*old, current))
            return Outcome{.wrongPassword = true};
        return Outcome{.record = hashed(fresh)};
    });
    const Outcome outcome = co_await hashing;
    ensureAlive(self);
    if (outcome.wrongPassword)
        co_return PasswordChange::wrongPassword;
    if (outcome.record.isEmpty() || !store(outcome.record, old))
        co_return PasswordChange::notStored;
    co_return PasswordChange::changed;
}

bool LocalPassword::store(const QString &record, const std::optional<QString> &previous)
{
    // QSettings writes a new file and renames it over the old one, so the disk holds one record
    // or the other; what is held in memory must be the one on disk.
    m_preferences.setString(PrefKey::password, record);
    if (m_preferences.sync())
        return true;
    if (previous)
        m_preferences.setString(PrefKey::password, *previous);
    else
        m_preferences.remove(PrefKey::password);
    m_preferences.sync();
    return false;
}
