#include "services/KeyFile.h"

#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

QString KeyFile::defaultPath()
{
    const QString name = QStringLiteral("server/accounts.json");
    if (QFileInfo::exists(QStringLiteral("server/app.py")))
        return QDir::current().filePath(name);
    // Installed, the working directory is wherever the launcher left it: the home folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(name);
}

QString KeyFile::preparedDefaultPath()
{
    const QString path = defaultPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

namespace {
// The file's entries, none when it does not exist. The whole content must decode as an array of
// objects, else this throws and whoever asked writes nothing.
nlohmann::ordered_json readEntries(const QString &path)
{
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    if (!QFile::exists(path))
        return entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot read " + path + ": " + file.errorString()).toStdString());
    entries = parseJson<nlohmann::ordered_json>(file.readAll());
    if (!entries.is_array())
        throw FormatError("FormatException: the key file does not hold a JSON array");
    for (const auto &entry : entries)
        if (!entry.is_object())
            throw FormatError("FormatException: the key file holds an element that is not an object");
    return entries;
}

bool hasPublicKey(const nlohmann::ordered_json &entry, const std::string &publicKey)
{
    const auto found = entry.find("publicKey");
    return found != entry.end() && *found == publicKey;
}

// The whole list as the file's new content, compact, in one atomic write, owner-only.
void writeEntries(const QString &path, const nlohmann::ordered_json &entries)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = entries.dump();
    file.write(text.data(), qint64(text.size()));
    if (!file.commit())
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
}
} // namespace

void KeyFile::store(const QString &path, const QString &publicKey, const QString &privateKey)
{
    try {
        diag(QStringLiteral("The public key is ") + publicKey);
        nlohmann::ordered_json entries = readEntries(path);

        nlohmann::ordered_json entry;
        entry["publicKey"] = publicKey.toStdString();
        entry["privateKey"] = privateKey.toStdString();
        const std::string key = publicKey.toStdString();
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&](const auto &existing) { return hasPublicKey(existing, key); });
        if (same == entries.end()) {
            entries.push_back(std::move(entry));
            diag(QStringLiteral("New account added for public key: ") + publicKey);
        } else {
            *same = std::move(entry);
            diag(QStringLiteral("Existing account updated for public key: ") + publicKey);
        }

        writeEntries(path, entries);
        diag(QStringLiteral("Keys stored successfully in ") + path);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error storing keys locally: ") + errorText(e));
        throw;
    }
}

void KeyFile::remove(const QString &path, const QString &publicKey)
{
    try {
        nlohmann::ordered_json entries = readEntries(path);
        const std::string key = publicKey.toStdString();
        nlohmann::ordered_json kept = nlohmann::ordered_json::array();
        for (auto &entry : entries)
            if (!hasPublicKey(entry, key))
                kept.push_back(std::move(entry));
        // No entry of this account: the file is left as it is (or absent).
        if (kept.size() == entries.size())
            return;
        writeEntries(path, kept);
        diag(QStringLiteral("Account removed from ") + path + QStringLiteral(" for public key: ") + publicKey);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error removing keys locally: ") + errorText(e));
        throw;
    }
}
