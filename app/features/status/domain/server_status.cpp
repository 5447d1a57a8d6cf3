/*
 * Turns the health answer into value types and derives from them the strings, icon names and
 * colour roles to display. Parsing goes top down: the server's own fields, then its components as
 * StatusComponent records, then the optional user counts. The labels are computed on demand from
 * the parsed fields, so nothing has to be kept in step. Status words are compared exactly, and an
 * unfamiliar one gets a neutral look instead of an error.
 */
#include "features/status/domain/server_status.h"

#include "shared/models/json_reader.h"

using namespace Qt::StringLiterals;

StatusComponent StatusComponent::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "StatusComponent");
    (void)r.optionalText("key"); // not shown, but a changed shape should be noticed
    StatusComponent c;
    c.label = r.textOr("label", QString());
    c.status = r.textOr("status", u"unknown"_s);
    c.detail = r.optionalText("detail");
    // A missing latency leaves latencyMs unset, which latencyLabel() turns into an empty string; a
    // measured 0 is still a value and reads "0.0 ms".
    if (!r.isMissing("latency_ms")) {
        if (!r.value("latency_ms").isDouble())
            r.fail("latency_ms", u"must be a number"_s);
        c.latencyMs = r.value("latency_ms").toDouble();
    }
    return c;
}

QString StatusComponent::latencyLabel() const
{
    return latencyMs ? QString::number(*latencyMs, 'f', 1) + u" ms"_s : QString();
}

ServerStatus ServerStatus::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ServerStatus");
    ServerStatus s;
    s.status = r.textOr("status", u"unknown"_s);
    s.version = r.textOr("version", u"unknown"_s);
    s.uptimeSeconds = r.isMissing("uptime_seconds") ? 0 : r.integer64("uptime_seconds");
    s.components = r.records<StatusComponent>("components");
    // total is checked for its kind but not kept. Without online the count stays unset and
    // summaryLine() drops that part, whereas a count of 0 is shown as "0 online".
    if (const std::optional<QJsonObject> users = r.optionalObject("users")) {
        const JsonReader u(*users, "ServerStatus.users");
        if (!u.isMissing("total") && !u.value("total").isDouble())
            u.fail("total", u"must be a number"_s);
        if (!u.isMissing("online"))
            s.online = int(u.integer64("online"));
    }
    return s;
}

QString ServerStatus::uptimeLabelFor(qint64 s)
{
    // Each of these is the whole span in its unit, not a remainder, hence the modulo below. 90000
    // s gives d = 1 and h = 25, so "1d 1h"; 3599 s gives "59m", dropping the seconds.
    const qint64 d = s / 86400;
    const qint64 h = s / 3600;
    const qint64 m = s / 60;
    if (d >= 1)
        return u"%1d %2h"_s.arg(d).arg(h % 24);
    if (h >= 1)
        return u"%1h %2m"_s.arg(h).arg(m % 60);
    if (m >= 1)
        return u"%1m"_s.arg(m);
    return u"%1s"_s.arg(s);
}

QString ServerStatus::summaryLine() const
{
    QStringList parts{u"up "_s + uptimeLabel(), u"v"_s + version};
    if (online)
        parts << QString::number(*online) + u" online"_s;
    return parts.join(u" · "_s);
}

QVariantList ServerStatus::componentList() const
{
    QVariantList list;
    for (const StatusComponent &c : components)
        list << QVariant::fromValue(c);
    return list;
}

QString StatusComponent::iconName() const
{
    if (status == u"ok"_s)
        return u"check_circle"_s;
    if (status == u"down"_s)
        return u"cancel"_s;
    if (status == u"unconfigured"_s)
        return u"remove_circle_outline"_s;
    return u"help_outline"_s;
}

// "unconfigured" shares the muted colour with unknown words; its icon is what sets it apart.
QString StatusComponent::colorRole() const
{
    if (status == u"ok"_s)
        return u"success"_s;
    if (status == u"down"_s)
        return u"danger"_s;
    return u"textMuted"_s;
}

QString ServerStatus::headline() const
{
    if (status == u"ok"_s)
        return u"All systems operational"_s;
    if (status == u"partial"_s)
        return u"Running with features switched off"_s;
    if (status == u"degraded"_s)
        return u"Something is down"_s;
    return u"Unknown"_s;
}

QString ServerStatus::headlineRole() const
{
    if (status == u"ok"_s)
        return u"success"_s;
    if (status == u"partial"_s)
        return u"warning"_s;
    if (status == u"degraded"_s)
        return u"danger"_s;
    return u"textMuted"_s;
}
