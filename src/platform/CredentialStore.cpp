/*
 * Keeps secrets either through QtKeychain or in a map, and adds list helpers that store word lists
 * as compact JSON array text through read() and write(). Each keychain call owns its job with
 * auto-delete off, so the error and data can be read after the job ends; the job is freed when the
 * coroutine finishes. run() connects before starting because the job may finish during start().
 */
#include "platform/CredentialStore.h"

#include "platform/AppError.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Runs a keychain job to its end. The job may finish inside start(), so the flag is set by a
// connection made before it starts.
QCoro::Task<void> run(QKeychain::Job *job)
{
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void raise(const QKeychain::Job &job)
{
    throw std::runtime_error(("Credential storage failed: " + job.errorString()).toStdString());
}

} // namespace

QCoro::Task<std::optional<QStringList>> CredentialStore::readList(PrefKey key)
{
    // Text that is not valid JSON or not an array gives an empty list rather than an error, and
    // items that are not strings become empty strings.
    const std::optional<QString> text = co_await read(key);
    if (!text)
        co_return std::nullopt;
    QStringList words;
    for (const QJsonValue &value : QJsonDocument::fromJson(text->toUtf8()).array())
        words.append(value.toString());
    co_return words;
}

QCoro::Task<void> CredentialStore::writeList(PrefKey key, QStringList value)
{
    // For example, the words a and b are stored as ["a","b"].
    const QJsonArray array = QJsonArray::fromStringList(value);
    co_await write(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(PrefKey key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setAutoDelete(false);
    job->setKey(prefKeyName(key));
    co_await run(job.get());
    // A missing entry gives nullopt rather than a failure, so callers can tell "none stored" apart
    // from a broken store.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        raise(*job);
    co_return job->textData();
}

QCoro::Task<void> KeychainCredentialStore::write(PrefKey key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setAutoDelete(false);
    job->setKey(prefKeyName(key));
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        raise(*job);
}

QCoro::Task<void> KeychainCredentialStore::remove(PrefKey key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setAutoDelete(false);
    job->setKey(prefKeyName(key));
    co_await run(job.get());
    // A missing entry counts as already removed.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        raise(*job);
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(PrefKey key)
{
    const auto it = m_values.constFind(key);
    // An unknown key gives nullopt; write() replaces any earlier value under the same key.
    co_return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemoryCredentialStore::write(PrefKey key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryCredentialStore::remove(PrefKey key)
{
    m_values.remove(key);
    co_return;
}
