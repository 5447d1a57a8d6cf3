#include "features/notifications/domain/app_notification.h"

#include <QDateTime>
#include <atomic>

namespace {
std::atomic<quint64> g_counter{0};
}

QString AppNotification::nextId(qint64 nowMs)
{
    return QString::number(nowMs) + QLatin1Char('-') + QString::number(g_counter.fetch_add(1));
}

AppNotification AppNotification::make(QString type, QString title, QString body, QJsonObject payload)
{
    AppNotification n;
    n.id = nextId(QDateTime::currentMSecsSinceEpoch());
    n.type = std::move(type);
    n.title = std::move(title);
    n.body = std::move(body);
    n.payload = std::move(payload);
    return n;
}
