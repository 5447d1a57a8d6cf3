#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// The reference backend on a free loopback port with the demo community, for the life of a test.
class BackendProcess {
public:
    // `extraArguments` go after the standard ones (for example "--appcast", a file).
    explicit BackendProcess(const QStringList &extraArguments = {})
    {
        const QString source = qEnvironmentVariable("OSTREL_SOURCE_DIR");
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        QStringList arguments{source + QStringLiteral("/backend/server.py"), QStringLiteral("--host"),
                              QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--data-dir"), m_data.path(), QStringLiteral("--demo")};
        m_process.setArguments(arguments + extraArguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
    }
    ~BackendProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // Waits for the listening line; an empty URL when the backend did not come up.
    QUrl waitUntilListening()
    {
        const QByteArray marker = "OSTREL_BACKEND_LISTENING ";
        QByteArray out;
        (void)QTest::qWaitFor([&] {
            out += m_process.readAllStandardOutput();
            return out.contains('\n') || m_process.state() == QProcess::NotRunning;
        }, 30000);
        const qsizetype at = out.indexOf(marker);
        if (at < 0)
            return {};
        return QUrl(QString::fromUtf8(out.mid(at + marker.size()).split('\n').first().trimmed()));
    }

    // The backend's data folder (its database and the local forge's repositories).
    QString dataDir() const { return m_data.path(); }

private:
    QTemporaryDir m_data;
    QProcess m_process;
};
