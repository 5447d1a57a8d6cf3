/*
 * Connects one listener at a time to a stream handler through a sink that the channel owns.
 * listen() cancels the current subscription, creates a new sink and lends the handler a plain
 * pointer to it. That pointer is valid only until onCancel() has returned, because the sink is
 * destroyed right after.
 */
#include "core/platform/event_channel.h"

class EventChannel::Sink final : public EventSink {
public:
    Sink(EventChannel::OnEvent onEvent, EventChannel::OnError onError)
        : m_onEvent(std::move(onEvent))
        , m_onError(std::move(onError))
    {
    }
    void success(const QVariant &event) override
    {
        if (m_onEvent)
            m_onEvent(event);
    }
    void error(const QString &code, const QString &message) override
    {
        if (m_onError)
            m_onError(code, message);
    }

private:
    EventChannel::OnEvent m_onEvent;
    EventChannel::OnError m_onError;
};

EventChannel::EventChannel(QString name, std::unique_ptr<EventStreamHandler> handler, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_handler(std::move(handler))
{
}

EventChannel::~EventChannel() { cancelCurrent(); }

void EventChannel::cancelCurrent()
{
    if (!m_sink)
        return;
    // The handler is told while the sink still exists, so an event it sends from within onCancel()
    // still has a valid target.
    if (m_handler)
        m_handler->onCancel();
    m_sink.reset();
}

std::function<void()> EventChannel::listen(OnEvent onEvent, OnError onError)
{
    cancelCurrent();
    m_sink = std::make_unique<Sink>(std::move(onEvent), std::move(onError));
    // The first listener's cancel call holds 1; once a second listener has raised the counter to
    // 2, that call does nothing.
    const quint64 generation = ++m_generation;
    if (m_handler)
        m_handler->onListen(m_sink.get());
    QPointer<EventChannel> self(this);
    return [self, generation] {
        if (self && self->m_generation == generation)
            self->cancelCurrent();
    };
}
