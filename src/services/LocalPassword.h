#pragma once

#include <QCoroTask>
#include <QObject>

#include <optional>

class PreferenceStore;

// How a change of the unlock password ended.
enum class PasswordChange { changed, wrongPassword, notStored };

// The local unlock password: its record (PasswordRecord) kept in the preferences. Argon2id holds a
// thread for a moment, so every hash and check runs on the thread pool; the record is read and
// written on the caller's thread. A record is in use only once it is on disk: when the store
// cannot write it, the one before (or none) is put back.
class LocalPassword : public QObject {
    Q_OBJECT
public:
    explicit LocalPassword(PreferenceStore &preferences, QObject *parent = nullptr);

    bool isSet() const;
    // Hashes once and stores the record; throws AppError("The password could not be stored")
    // when it does not reach the disk.
    QCoro::Task<void> set(QString password);
    // Whether `password`, exactly as typed, matches the record stored now; false without one.
    QCoro::Task<bool> verify(QString password);
    // Replaces the record after checking `current` against it (without a record, `current` is
    // not asked for).
    QCoro::Task<PasswordChange> change(QString current, QString fresh);

private:
    // Stores `record` and syncs; on failure puts `previous` back and returns false.
    bool store(const QString &record, const std::optional<QString> &previous);

    PreferenceStore &m_preferences;
};
