#pragma once

#include "features/messages/domain/messages_gateway.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <memory>
#include <stdexcept>

// One request the store made; the test decides when and how it is answered.
struct GatewayCall {
    QString method;
    QString path;
    QVariantMap query;
    QJsonValue body;
    bool settled = false;
    std::optional<QJsonValue> answer;
    bool failed = false;
};

// A backend whose answers arrive only when the test hands them out, and never synchronously, so
// events can be slipped in between a request and its answer.
class FakeMessagesGateway final : public MessagesGateway {
public:
    QList<std::shared_ptr<GatewayCall>> calls;
    QStringList joined;
    QStringList left;
    QList<std::pair<QString, QString>> pushes; // topic, event
    QHash<QString, QList<std::pair<quint64, RealtimeManager::Handler>>> handlers;
    quint64 nextHandler = 1;

    // Calls nobody answered end with the backend: their waiters finish instead of polling for ever.
    ~FakeMessagesGateway() override
    {
        for (const auto &c : calls) {
            if (!c->settled) {
                c->failed = true;
                c->settled = true;
            }
        }
    }

    QCoro::Task<QJsonValue> get(QString path, QVariantMap query) override { return call("GET", path, query, {}); }
    QCoro::Task<QJsonValue> post(QString path, QJsonValue body) override { return call("POST", path, {}, body); }
    QCoro::Task<QJsonValue> patch(QString path, QJsonValue body) override { return call("PATCH", path, {}, body); }
    QCoro::Task<QJsonValue> remove(QString path) override { return call("DELETE", path, {}, {}); }

    void joinTopic(const QString &topic) override { joined << topic; }
    void leaveTopic(const QString &topic) override { left << topic; }
    std::function<void()> subscribe(const QString &topic, RealtimeManager::Handler handler) override
    {
        const quint64 id = nextHandler++;
        handlers[topic].append({id, std::move(handler)});
        return [this, topic, id] {
            auto &list = handlers[topic];
            list.erase(std::remove_if(list.begin(), list.end(), [id](const auto &h) { return h.first == id; }), list.end());
        };
    }
    void push(const QString &topic, const QString &event, const QJsonObject &) override { pushes.append({topic, event}); }

    // Delivers a realtime frame to every handler of the topic.
    void emitEvent(const QString &topic, const QString &event, const QJsonObject &payload)
    {
        const auto list = handlers.value(topic);
        for (const auto &h : list)
            h.second(RealtimeFrame{topic, event, payload});
    }
    void reconnect() { emit connected(); }

    QList<std::shared_ptr<GatewayCall>> open(const QString &method, const QString &path) const
    {
        QList<std::shared_ptr<GatewayCall>> found;
        for (const auto &c : calls)
            if (!c->settled && c->method == method && c->path == path)
                found << c;
        return found;
    }
    QList<std::shared_ptr<GatewayCall>> made(const QString &method, const QString &path) const
    {
        QList<std::shared_ptr<GatewayCall>> found;
        for (const auto &c : calls)
            if (c->method == method && c->path == path)
                found << c;
        return found;
    }

    // Settles a call and lets the waiting coroutine run to its next wait.
    static void answer(const std::shared_ptr<GatewayCall> &c, const QJsonValue &value)
    {
        c->answer = value;
        c->settled = true;
        spin();
    }
    static void fail(const std::shared_ptr<GatewayCall> &c)
    {
        c->failed = true;
        c->settled = true;
        spin();
    }
    static void spin()
    {
        // Long enough for every settled call's 1 ms poll to fire and its waiter to run on.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(3);
        }
    }

private:
    QCoro::Task<QJsonValue> call(const char *method, QString path, QVariantMap query, QJsonValue body)
    {
        auto c = std::make_shared<GatewayCall>();
        c->method = QString::fromLatin1(method);
        c->path = path;
        c->query = query;
        c->body = body;
        calls << c;
        // Poll on the event loop: the answer is never handed over in the same turn as the request.
        do {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        } while (!c->settled);
        if (c->failed)
            throw std::runtime_error("request refused");
        co_return *c->answer;
    }
};
