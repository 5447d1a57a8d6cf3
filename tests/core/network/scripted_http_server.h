#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

// One request as it arrived on the wire, headers keyed by lower-case name.
struct ScriptedRequest {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    QString path() const { return QUrl(QString::fromLatin1(target)).path(); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// A request waiting for its answer; a script may answer at once, later, or never.
struct ScriptedExchange {
    ScriptedRequest request;
    QPointer<QTcpSocket> socket;
    bool answered = false;

    void respond(int status, const QByteArray &body = {})
    {
        if (answered || !socket)
            return;
        answered = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
        head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        // The client closes after reading, which tells the script the answer was taken in.
        head += "Connection: close\r\n\r\n";
        socket->write(head + body);
    }
};

using ExchangePtr = std::shared_ptr<ScriptedExchange>;

// A loopback HTTP/1.1 server whose answers a test scripts. Requests reach the script on a later
// turn of the event loop, so a client never gets an answer in the same turn as it asks.
class ScriptedHttpServer {
public:
    std::function<void(const ExchangePtr &)> script;
    // Called whenever a client closes a connection that has been answered.
    std::function<void()> onAnsweredClosed;
    QList<ScriptedRequest> requests;
    int answeredClosed = 0;

    ScriptedHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QUrl url(const QString &path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int count(const QString &path) const
    {
        int n = 0;
        for (const ScriptedRequest &r : requests)
            n += r.path() == path;
        return n;
    }
    QList<ScriptedRequest> requestsTo(const QString &path) const
    {
        QList<ScriptedRequest> found;
        for (const ScriptedRequest &r : requests) {
            if (r.path() == path)
                found << r;
        }
        return found;
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            auto exchange = std::make_shared<ExchangePtr>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, exchange] {
                *buffer += socket->readAll();
                parse(socket, *buffer, *exchange);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, exchange] {
                if (*exchange && (*exchange)->answered) {
                    ++answeredClosed;
                    if (onAnsweredClosed)
                        onAnsweredClosed();
                }
                socket->deleteLater();
            });
        }
    }

    void parse(QTcpSocket *socket, QByteArray &buffer, ExchangePtr &current)
    {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        ScriptedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        requests << request;
        current = std::make_shared<ScriptedExchange>();
        current->request = request;
        current->socket = socket;
        ExchangePtr exchange = current;
        QTimer::singleShot(0, socket, [this, exchange] {
            if (script)
                script(exchange);
        });
    }

    QTcpServer m_server;
};
