// The node server's key file as found on disk, before an account is added to it.
#include "FuzzSupport.h"

#include "platform/Json.h"
#include "services/KeyFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The store logs each step to standard output; thousands of runs a second need no log.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accounts.json"));
    {
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Stand-in keys: nothing secret goes through a fuzz run.
    const QString publicKey = QStringLiteral("fuzz-public-key");
    try {
        KeyFile::store(path, publicKey, QStringLiteral("fuzz-private-key"));
    } catch (const std::exception &) {
        // A file that does not decode is refused and left as it was.
        QFile file(path);
        fuzzCheck(file.open(QIODevice::ReadOnly) && file.readAll() == fuzzBytes(data, size), "a refused file is untouched");
        return 0;
    }
    QFile file(path);
    fuzzCheck(file.open(QIODevice::ReadOnly), "the stored file opens");
    const auto entries = parseJson<nlohmann::ordered_json>(file.readAll());
    fuzzCheck(entries.is_array(), "the stored file is an array");
    int same = 0;
    for (const auto &entry : entries)
        same += entry.is_object() && entry.contains("publicKey") && entry["publicKey"] == publicKey.toStdString();
    fuzzCheck(same >= 1, "the account is in the stored file");
    return 0;
}
