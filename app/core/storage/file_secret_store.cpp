/*
 * Keeps the secrets as string members of one JSON object in a single file. A write or removal
 * loads the whole object, changes one entry and saves it all back, so the other entries survive.
 * No coroutine here suspends midway, so on one thread no other call comes between loading and
 * saving. Failures are thrown as SecretStoreError and reach the caller when it awaits the task.
 */
#include "core/storage/file_secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

SecretStoreError failure(const char *what, int error)
{
    return SecretStoreError(std::string(what) + ": " + std::strerror(error));
}

} // namespace

FileSecretStore::FileSecretStore(QString path)
    : m_path(std::move(path))
{
}

QString FileSecretStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/session-tokens.json"_s;
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(QString key)
{
    // An absent file loads as an empty object, so it gives nothing, as does a value that is not a
    // string; a damaged file throws.
    const QJsonValue value = load().value(key);
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> FileSecretStore::write(QString key, QString value)
{
    QJsonObject entries = load();
    entries.insert(key, value);
    save(entries);
    co_return;
}

QCoro::Task<> FileSecretStore::remove(QString key)
{
    if (!QFileInfo::exists(m_path))
        co_return;
    QJsonObject entries = load();
    if (!entries.contains(key))
        co_return;
    entries.remove(key);
    if (entries.isEmpty()) {
        // ENOENT means the file went after the check above, which is the result wanted.
        if (::unlink(QFile::encodeName(m_path).constData()) != 0 && errno != ENOENT)
            throw failure("removing the token file failed", errno);
        co_return;
    }
    save(entries);
}

QJsonObject FileSecretStore::load() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SecretStoreError("reading the token file failed: " + file.errorString().toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw SecretStoreError("the token file is damaged");
    return document.object();
}

void FileSecretStore::save(const QJsonObject &entries) const
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        throw SecretStoreError("the configuration folder cannot be made");
    // Written beside the file and renamed over it, so a crash never leaves half a file; created
    // with the owner's permissions only, so there is no moment at which others could read it.
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw failure("writing the token file failed", errno);
    // A left-over temporary file keeps the mode it was made with: narrow it before writing.
    const QByteArray data = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    bool ok = ::fchmod(fd, 0600) == 0;
    // write() may take only part: of 100 bytes it takes 60, done becomes 60 and the next turn
    // offers the other 40. An interrupted call leaves done unchanged and is repeated.
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // The contents must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // Kept here because close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        // If ok is still true, the rename failed and errno is its own, read before unlink() can
        // change it.
        const int renameError = ok ? errno : error;
        ::unlink(temporary.constData());
        throw failure("writing the token file failed", renameError);
    }
}
