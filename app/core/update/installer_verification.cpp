/*
 * Runs a chain of checks and returns the text of the first that fails, or none when all pass. The
 * cheap ones on size, signature text and key come first; the whole file is read only for the final
 * signature check.
 */
#include "core/update/installer_verification.h"

#include <QFile>
#include <QFileInfo>
#include <sodium.h>

using namespace Qt::StringLiterals;

std::optional<QString> installerVerificationError(const QString &path, const UpdateInfo &info, const QString &publicKey)
{
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0)
        return u"the signature library could not start"_s;
    const QFileInfo file(path);
    if (!file.exists())
        return u"the downloaded file is missing"_s;
    if (info.length > 0 && file.size() != info.length)
        return u"the downloaded file has %1 bytes, the update has %2"_s.arg(file.size()).arg(info.length);
    if (!info.signature || info.signature->trimmed().isEmpty())
        return u"the update is not signed"_s;
    // Aborting on errors yields an empty array for malformed base64, which the size check below
    // then rejects.
    const QByteArray key = QByteArray::fromBase64(publicKey.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (key.size() != qsizetype(crypto_sign_PUBLICKEYBYTES))
        return u"no valid key to check updates with is configured"_s;
    const QByteArray signature =
        QByteArray::fromBase64(info.signature->trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The verify call takes no signature or key length and reads a fixed number of bytes from each
    // pointer, so both sizes must be exact before it runs.
    if (signature.size() != qsizetype(crypto_sign_BYTES))
        return u"the update's signature is malformed"_s;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return u"the downloaded file cannot be read"_s;
    // Installers are tens of megabytes: reading them whole is fine and keeps this to one call.
    const QByteArray content = in.readAll();
    // readAll signals an error only by returning less data, so a short read is caught here by
    // comparing with the size seen earlier.
    if (content.size() != file.size())
        return u"the downloaded file cannot be read"_s;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    reinterpret_cast<const unsigned char *>(content.constData()),
                                    static_cast<unsigned long long>(content.size()),
                                    reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return u"the update's signature does not match"_s;
    return std::nullopt;
}
