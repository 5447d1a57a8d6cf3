#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// Where a stream handler sends what it produces. Calls are made on the UI thread; a sink whose
// listener went away swallows them.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(const QVariant &event) = 0;
    virtual void error(const QString &code, const QString &message) = 0;
};

// The native side of a named event stream: it starts producing when someone listens and stops on
// cancel. Listening again after a cancel starts afresh.
class EventStreamHandler {
public:
    virtual ~EventStreamHandler() = default;
    virtual void onListen(EventSink *sink) = 0;
    virtual void onCancel() = 0;
};

// A named stream of events from the host to the client, one listener at a time (a new listener
// replaces the old one, which is cancelled first).
class EventChannel : public QObject {
    Q_OBJECT

public:
    using OnEvent = std::function<void(const QVariant &)>;
    using OnError = std::function<void(const QString &code, const QString &message)>;

    EventChannel(QString name, std::unique_ptr<EventStreamHandler> handler, QObject *parent = nullptr);
    ~EventChannel() override;

    QString name() const { return m_name; }
    // Returns the call that cancels this very subscription (harmless twice, or after a newer
    // listener took over).
    [[nodiscard]] std::function<void()> listen(OnEvent onEvent, OnError onError = {});

private:
    class Sink;
    void cancelCurrent();

    QString m_name;
    std::unique_ptr<EventStreamHandler> m_handler;
    std::unique_ptr<Sink> m_sink;
    quint64 m_generation = 0;
};
