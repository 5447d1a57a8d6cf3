/*
 * Converts roles, permission flags and webhooks between the backend's JSON and the records used by
 * the notifiers and QML. Reading is tolerant: a field that is missing or of the wrong type falls
 * back to a default instead of failing the whole answer. Text passes through two small helpers and
 * integers through one range-checked conversion, which keeps that behaviour the same across the
 * records.
 */
#include "features/moderation/domain/role_records.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Only a non-string falls back; an empty string in the JSON is kept as it is.
QString textOr(const QJsonObject &json, QLatin1StringView key, const QString &fallback)
{
    const QJsonValue value = json.value(key);
    return value.isString() ? value.toString() : fallback;
}

// JSON null and a missing key both give nullopt, so they look the same afterwards.
std::optional<QString> optionalText(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

// 5.9 becomes 5 and -5.9 becomes -5, since the fraction is cut toward zero. The upper bound is
// tested with >= because the largest qint64 rounds up to 2^63 as a double, which no longer fits.
qint64 truncatedInteger(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = std::trunc(value.toDouble());
    // Out of range numbers would be undefined behaviour to convert.
    if (!std::isfinite(number) || number < double(std::numeric_limits<qint64>::min())
        || number >= double(std::numeric_limits<qint64>::max()))
        return fallback;
    return qint64(number);
}

ServerRole ServerRole::fromJson(const QJsonObject &json)
{
    ServerRole role;
    role.id = textOr(json, "id"_L1, QString());
    // The record's own default name serves as the fallback.
    role.name = textOr(json, "name"_L1, role.name);
    role.color = optionalText(json, "color"_L1);
    role.permissions = truncatedInteger(json.value("permissions"_L1));
    role.position = int(truncatedInteger(json.value("position"_L1)));
    role.isDefault = json.value("is_default"_L1).toBool(false);
    return role;
}

QJsonObject ServerRole::toJson() const
{
    // Masks are written as JSON doubles, which hold whole numbers exactly up to 2^53.
    QJsonObject json{{u"id"_s, id},
                     {u"name"_s, name},
                     {u"permissions"_s, double(permissions)},
                     {u"position"_s, position},
                     {u"is_default"_s, isDefault}};
    // A missing colour is written as an explicit null, which fromJson reads back as nullopt.
    json.insert(u"color"_s, color ? QJsonValue(*color) : QJsonValue(QJsonValue::Null));
    return json;
}

QString ServerRole::toString() const
{
    return u"ServerRole(id: %1, name: %2, color: %3, permissions: %4, position: %5, isDefault: %6)"_s.arg(
        id, name, color.value_or(u"null"_s), QString::number(permissions), QString::number(position),
        isDefault ? u"true"_s : u"false"_s);
}

PermissionFlag PermissionFlag::fromJson(const QJsonObject &json)
{
    PermissionFlag flag;
    flag.key = textOr(json, "key"_L1, QString());
    // The key has to be read first, as it stands in for a missing label.
    flag.label = textOr(json, "label"_L1, flag.key);
    flag.value = truncatedInteger(json.value("value"_L1));
    return flag;
}

QJsonObject PermissionFlag::toJson() const
{
    return {{u"key"_s, key}, {u"label"_s, label}, {u"value"_s, double(value)}};
}

QString PermissionFlag::toString() const
{
    return u"PermissionFlag(key: %1, label: %2, value: %3)"_s.arg(key, label, QString::number(value));
}

RolesPayload RolesPayload::fromJson(const QJsonObject &json)
{
    RolesPayload payload;
    // An element that is not an object turns into an empty one and still yields a role, with
    // default fields and an empty id.
    for (const QJsonValue &element : json.value("roles"_L1).toArray())
        payload.roles << ServerRole::fromJson(element.toObject());
    // Equal positions keep the backend's order.
    std::stable_sort(payload.roles.begin(), payload.roles.end(),
                     [](const ServerRole &a, const ServerRole &b) { return a.position > b.position; });
    for (const QJsonValue &element : json.value("permissions"_L1).toArray())
        payload.flags << PermissionFlag::fromJson(element.toObject());
    return payload;
}

// The pointer leads into the roles list, so it must not be kept once the payload is replaced or
// changed; an unknown id gives nullptr.
const ServerRole *RolesPayload::findRole(const QString &id) const
{
    for (const ServerRole &role : roles)
        if (role.id == id)
            return &role;
    return nullptr;
}

WebhookInfo WebhookInfo::fromJson(const QJsonObject &json)
{
    WebhookInfo webhook;
    webhook.id = textOr(json, "id"_L1, QString());
    webhook.name = textOr(json, "name"_L1, webhook.name);
    webhook.channelId = textOr(json, "channel_id"_L1, QString());
    webhook.url = optionalText(json, "url"_L1);
    return webhook;
}

QJsonObject WebhookInfo::toJson() const
{
    // Unlike a role's colour, an absent URL leaves its key out altogether.
    QJsonObject json{{u"id"_s, id}, {u"name"_s, name}, {u"channel_id"_s, channelId}};
    if (url)
        json.insert(u"url"_s, *url);
    return json;
}

QString WebhookInfo::toString() const
{
    // Only the presence of the URL is printed, so the secret does not end up in text made from
    // this record.
    return u"WebhookInfo(id: %1, name: %2, channelId: %3, url: %4)"_s.arg(id, name, channelId, url ? u"<set>"_s : u"null"_s);
}
