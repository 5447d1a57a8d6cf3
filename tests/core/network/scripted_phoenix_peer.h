#pragma once

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace Qt::StringLiterals;

// A Phoenix Channels peer on a loopback port that records every frame it gets and answers the way
// the backend does, always on a later turn of the event loop so that ordering faults show.
class ScriptedPhoenixPeer {
public:
    struct Received {
        int connection; // 1 for the first accepted socket, 2 for the next, ...
        QJsonArray frame;
        QString event() const { return frame.at(3).toString(); }
        QString topic() const { return frame.at(2).toString(); }
    };

    QList<Received> received;
    QList<QUrl> requestUrls;
    int connections = 0;
    int disconnections = 0; // connections that ended, for whatever reason
    QSet<QString> refusedTopics;
    bool answerHeartbeats = true;
    // Upgrades asking with one of these tokens are answered 403, as the backend refuses an
    // expired token; each refused address is kept in `refusedUrls`.
    QSet<QString> refusedTokens;
    QList<QUrl> refusedUrls;

    ScriptedPhoenixPeer(const ScriptedPhoenixPeer &) = delete;
    ScriptedPhoenixPeer &operator=(const ScriptedPhoenixPeer &) = delete;
    ~ScriptedPhoenixPeer()
    {
        // Accepted clients first: each lets go of its socket; what is left was never upgraded.
        for (const QPointer<QWebSocket> &client : std::as_const(m_clients))
            delete client.data();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_handedOver))
            delete socket.data();
    }

    ScriptedPhoenixPeer()
    {
        listen();
        m_port = m_tcp.serverPort();
        QObject::connect(&m_tcp, &QTcpServer::newConnection, &m_tcp, [this] { screen(); });
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] { accept(); });
    }

    QString baseUrl() const { return u"ws://127.0.0.1:%1"_s.arg(m_port); }
    bool listen() { return m_tcp.listen(QHostAddress::LocalHost, m_port); }
    // Existing connections stay; new ones are refused.
    void stopListening() { m_tcp.close(); }

    // Cuts every open connection without a closing handshake, like a network failure.
    void dropClients()
    {
        for (const auto &client : std::as_const(m_clients))
            if (client)
                client->abort();
    }

    void sendText(const QString &text)
    {
        if (QWebSocket *client = latest())
            client->sendTextMessage(text);
    }
    void send(const QJsonArray &frame) { sendText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact))); }

    QList<Received> framesWith(const QString &event, const QString &topic = {}) const
    {
        QList<Received> out;
        for (const Received &r : received)
            if (r.event() == event && (topic.isEmpty() || r.topic() == topic))
                out << r;
        return out;
    }

private:
    QWebSocket *latest() const
    {
        for (auto it = m_clients.crbegin(); it != m_clients.crend(); ++it)
            if (*it && (*it)->state() == QAbstractSocket::ConnectedState)
                return *it;
        return nullptr;
    }

    // Reads the upgrade request without taking it off the socket, then refuses it or hands the
    // socket to the WebSocket server, which reads the request again.
    void screen()
    {
        while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
            socket->setParent(&m_tcp);
            auto screening = std::make_shared<QMetaObject::Connection>();
            *screening = QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, screening] {
                const QByteArray head = socket->peek(socket->bytesAvailable());
                if (!head.contains("\r\n\r\n"))
                    return;
                QObject::disconnect(*screening);
                const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
                const QUrl url(baseUrl() + QString::fromLatin1(requestLine.value(1)));
                const QString token = QUrlQuery(url).queryItemValue(u"token"_s);
                if (refusedTokens.contains(token)) {
                    refusedUrls << url;
                    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 36\r\nConnection: close\r\n\r\n"
                                  "{\"error\":\"Invalid or expired token\"}");
                    socket->disconnectFromHost();
                    return;
                }
                socket->setParent(nullptr);
                m_handedOver << socket;
                m_server.handleConnection(socket);
            });
        }
    }

    void accept()
    {
        while (QWebSocket *client = m_server.nextPendingConnection()) {
            client->setParent(&m_server);
            const int connection = ++connections;
            requestUrls << client->requestUrl();
            m_clients << client;
            QObject::connect(client, &QWebSocket::textMessageReceived, client,
                             [this, client, connection](const QString &text) { onText(client, connection, text); });
            QObject::connect(client, &QWebSocket::disconnected, client, [this] { ++disconnections; });
        }
    }

    void onText(QWebSocket *client, int connection, const QString &text)
    {
        const QJsonArray frame = QJsonDocument::fromJson(text.toUtf8()).array();
        received << Received{connection, frame};
        const QString topic = frame.at(2).toString();
        const QString event = frame.at(3).toString();
        QJsonObject payload{{u"status"_s, u"ok"_s}, {u"response"_s, QJsonObject()}};
        if (event == u"heartbeat"_s && !answerHeartbeats)
            return;
        if (event == u"phx_join"_s && refusedTopics.contains(topic))
            payload = {{u"status"_s, u"error"_s}, {u"response"_s, QJsonObject{{u"reason"_s, u"unauthorized"_s}}}};
        else if (event != u"phx_join"_s && event != u"phx_leave"_s && event != u"heartbeat"_s)
            payload = {{u"status"_s, u"error"_s}, {u"response"_s, QJsonObject{{u"reason"_s, u"unmatched topic"_s}}}};
        const QJsonArray reply{frame.at(0), frame.at(1), topic, u"phx_reply"_s, payload};
        QTimer::singleShot(0, client, [client, reply] {
            client->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        });
    }

    QTcpServer m_tcp;
    QWebSocketServer m_server{u"scripted peer"_s, QWebSocketServer::NonSecureMode};
    quint16 m_port = 0;
    QList<QPointer<QWebSocket>> m_clients;
    // Sockets handed to the WebSocket server: one whose upgrade had not finished when the peer
    // ends belongs to nobody and would outlive it.
    QList<QPointer<QTcpSocket>> m_handedOver;
};
