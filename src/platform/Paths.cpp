/*
 * File-system helpers for the program's own files. They narrow folders and files to their owner,
 * write files atomically for the owner alone, and read or remove files, treating an empty path or
 * a missing file as nothing there. makeOwnerOnlyFolder makes missing parents first and always ends
 * with narrowToOwner. writeOwnerOnly calls it when the target folder is missing.
 */
#include "platform/Paths.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

QString documentsDirectory()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A lone "/" stays as it is, while "/home/u/Documents//" becomes "/home/u/Documents".
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

bool narrowToOwner(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // lstat examines a symbolic link itself and never follows it. A path that is not there counts
    // as success.
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    if (S_ISLNK(info.st_mode) || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return true;
    // Only the owner bits are kept, so 0755 becomes 0700 and 0644 becomes 0600.
    return ::chmod(name.constData(), info.st_mode & S_IRWXU) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool makeOwnerOnlyFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (!QFileInfo(absolute).isDir()) {
        const QString parent = QFileInfo(absolute).path();
        // The test parent != absolute ends the recursion at the root, whose parent path is itself.
        if (parent != absolute && !QFileInfo(parent).isDir() && !makeOwnerOnlyFolder(parent))
            return false;
        // Made 0700 at once, so no moment exists where others could enter it.
        if (!QDir().mkdir(absolute, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
            && !QFileInfo(absolute).isDir())
            return false;
    }
    return narrowToOwner(absolute);
}

std::optional<QByteArray> readKeptFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(file.errorString().toStdString());
    return file.readAll();
}

QString writeOwnerOnly(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        makeOwnerOnlyFolder(folder);
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly)
                    && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    && file.write(bytes) == bytes.size() && file.commit();
    return ok ? QString() : file.errorString();
}

bool removeFile(const QString &path)
{
    return path.isEmpty() || !QFile::exists(path) || QFile::remove(path);
}
