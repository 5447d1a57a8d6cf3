/*
 * Runs a real ApiClient and RealtimeManager against scripted endpoints, so that a test decides
 * each answer and each push. An HTTP request is looked up in `answers` when it arrives and is
 * either answered at once or parked in `pending`, so a scripted answer has to be set before the
 * request is made. Realtime traffic goes through the peer, which sends pushes and records the
 * frames it receives. The waiting helpers keep the event loop running and return false on timeout.
 */
#pragma once

#include "core/network/api_client.h"
#include "core/network/manual_clock.h"
#include "core/network/realtime_manager.h"
#include "core/platform/network_reachability.h"
#include "core/network/scripted_http_server.h"
#include "core/network/scripted_phoenix_peer.h"
#include "core/platform/key_value_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "support/coro_wait.h"

#include <QJsonDocument>
#include <QtTest>
#include <memory>

// A REST client on a scripted backend and a realtime manager on a scripted Phoenix peer, signed in.
// Requests that the script leaves unanswered wait in `pending` until the test answers them.
struct ServerRig {
    ScriptedHttpServer http;
    ScriptedPhoenixPeer peer;
    ManualClock clock;
    MemoryStore preferences;
    // Stands after `preferences`, which it is built from, and before `api`, which is given it.
    TokenStorage tokens{std::make_unique<MemorySecretStore>(), preferences};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RealtimeManager> realtime;
    QList<ExchangePtr> pending;
    // Answers by "METHOD /path"; anything else waits in `pending`.
    QHash<QString, QByteArray> answers;
    QHash<QString, int> statuses; // 200 unless given

    ServerRig()
    {
        awaitTask(tokens.saveTokens(u"access"_s, u"refresh"_s));
        ApiClient::Options options;
        options.baseUrl = http.url(u"/api"_s);
        api = std::make_unique<ApiClient>(options, tokens, [] {});
        // The script captures `this`, so a rig has to stay where it was built.
        http.script = [this](const ExchangePtr &exchange) {
            // Keys carry the full path, as in "GET /api/servers", while requestsTo() adds "/api"
            // itself.
            const QString key = QString::fromLatin1(exchange->request.method) + u' ' + exchange->request.path();
            if (answers.contains(key))
                exchange->respond(statuses.value(key, 200), answers.value(key));
            else
                pending << exchange;
        };
        realtime = std::make_unique<RealtimeManager>(peer.baseUrl(), [] { return u"access"_s; }, clock);
    }

    bool connect()
    {
        realtime->connect();
        return QTest::qWaitFor([&] { return realtime->state() == ConnectionState::connected; });
    }
    int requestsTo(const QString &path) const { return http.count(u"/api"_s + path); }
    // Waits for at least `count` requests. A test that needs the exact number compares
    // requestsTo() afterwards.
    bool waitForRequests(const QString &path, int count)
    {
        return QTest::qWaitFor([&] { return requestsTo(path) >= count; });
    }
    bool waitForPending(int count)
    {
        return QTest::qWaitFor([&] { return pending.size() >= count; });
    }
    // Tells that a join was received at some time, not that the topic is still joined.
    bool joined(const QString &topic) const
    {
        return !peer.framesWith(u"phx_join"_s, topic).isEmpty();
    }
    // A server push on `topic`, as the backend sends it.
    void push(const QString &topic, const QString &event, const QJsonObject &payload = {})
    {
        // The fields are join reference, message reference, topic, event and payload. The message
        // reference is null because a push replies to no request.
        peer.send(QJsonArray{u"1"_s, QJsonValue(QJsonValue::Null), topic, event, payload});
    }
};

// Puts all channels into the one category "cat-1". "general" gets the id "c-general", and unread
// counts run 0, 1, 2 in list order.
inline QByteArray treeAnswer(const QStringList &channelNames, const QString &serverId = u"s1"_s)
{
    QJsonArray channels;
    int n = 0;
    for (const QString &name : channelNames)
        channels.append(QJsonObject{{u"id"_s, u"c-"_s + name}, {u"server_id"_s, serverId}, {u"name"_s, name},
                                    {u"type"_s, u"text"_s}, {u"unread_count"_s, n++},
                                    {u"created_at"_s, u"2025-01-02T03:04:05.000Z"_s}});
    const QJsonObject category{{u"id"_s, u"cat-1"_s}, {u"server_id"_s, serverId}, {u"name"_s, u"Text Channels"_s},
                               {u"channels"_s, channels}};
    return QJsonDocument(QJsonObject{{u"categories"_s, QJsonArray{category}}}).toJson(QJsonDocument::Compact);
}
