#pragma once

// The test media server (backend/tools/media-server) on a free loopback port for the life of a
// test, with an API key pair of its own. It is killed with the test process, even a killed one.

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

class MediaServerProcess {
public:
    static inline const QString apiKey = QStringLiteral("test-key");
    static inline const QString apiSecret = QStringLiteral("test-secret-that-is-long-enough");

    static QString directory()
    {
        return qEnvironmentVariable("OSTREL_SOURCE_DIR") + QStringLiteral("/backend/tools/media-server");
    }

    // Why the server cannot run here (node or its packages missing); empty when it can.
    static QString unavailableReason()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            return QStringLiteral("node is not installed");
        if (!QDir(directory() + QStringLiteral("/node_modules")).exists())
            return QStringLiteral("the test media server's packages are not installed "
                                  "(npm ci --prefix backend/tools/media-server)");
        return {};
    }

    // A LiveKit-style access token for `room`, signed with this server's key pair.
    static QString accessToken(const QString &identity, const QString &room, int lifetimeSeconds = 600)
    {
        const auto base64url = [](const QByteArray &bytes) {
            return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        };
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
        const QJsonObject claims{
            {QStringLiteral("iss"), apiKey},
            {QStringLiteral("sub"), identity},
            {QStringLiteral("name"), identity},
            {QStringLiteral("nbf"), now - 10},
            {QStringLiteral("exp"), now + lifetimeSeconds},
            {QStringLiteral("video"), QJsonObject{{QStringLiteral("roomJoin"), true}, {QStringLiteral("room"), room}}}};
        const QByteArray signedPart = base64url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
                                      + base64url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
        return QString::fromLatin1(signedPart + '.'
                                   + base64url(QMessageAuthenticationCode::hash(signedPart, apiSecret.toUtf8(),
                                                                                QCryptographicHash::Sha256)));
    }

    MediaServerProcess()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("node"), {directory() + QStringLiteral("/server.mjs"), QStringLiteral("--port"),
                                                 QStringLiteral("0"), QStringLiteral("--api-key"), apiKey,
                                                 QStringLiteral("--api-secret"), apiSecret});
    }
    ~MediaServerProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Waits for the listening line; an empty URL when the server did not come up.
    QUrl waitUntilListening()
    {
        if (!m_process.waitForStarted())
            return {};
        (void)QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 15000);
        const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
        if (!first.startsWith(QLatin1String("listening on ")))
            return {};
        return QUrl(QStringLiteral("ws://127.0.0.1:") + first.section(u' ', 2));
    }

    // The reference backend's options that make "/voice/token" hand out this server and its tokens.
    QStringList backendArguments(const QUrl &url) const
    {
        return {QStringLiteral("--media-url"), url.toString(), QStringLiteral("--media-api-key"), apiKey,
                QStringLiteral("--media-api-secret"), apiSecret};
    }

private:
    QProcess m_process;
};
