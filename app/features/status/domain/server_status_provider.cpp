/*
 * Loads the backend's health through the injected fetcher and publishes the outcome with one
 * signal. The constructor and refresh() both start _load(), which runs on after they return. Loads
 * may overlap, and only the latest may write the shared state. Earlier data stays readable while a
 * refresh runs and after it fails.
 */
#include "features/status/domain/server_status_provider.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ServerStatusNotifier::ServerStatusNotifier(Fetcher fetch, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
{
    _load();
}

QString ServerStatusNotifier::statusName() const
{
    switch (m_status) {
    case Status::loading: return u"loading"_s;
    case Status::data: return u"data"_s;
    case Status::error: return u"error"_s;
    }
    return {};
}

void ServerStatusNotifier::refresh()
{
    m_status = Status::loading;
    emit changed();
    _load();
}

QCoro::Task<> ServerStatusNotifier::_load()
{
    QPointer<ServerStatusNotifier> self(this);
    const quint64 generation = ++m_generation;
    try {
        const QJsonValue answer = co_await m_fetch();
        // self comes first: m_generation is a member and may be read only while the object lives.
        if (!self || generation != m_generation)
            co_return;
        // An answer without a body reads as an empty object.
        m_data = ServerStatus::fromJson(answer.toObject());
        m_error = {};
        m_status = Status::data;
    } catch (...) {
        // Failures of the fetch and of the parsing both land here, and a superseded load's error
        // is dropped too.
        if (!self || generation != m_generation)
            co_return;
        m_error = CaughtError::current();
        m_status = Status::error;
    }
    emit changed();
}
