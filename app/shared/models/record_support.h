#pragma once

#include "shared/models/instant.h"
#include "shared/models/record_enums.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// Shared pieces of the record structs: a self-nesting optional, value hashing, the text form and
// the conversions that expose optional fields to QML.

// An optional record behind a shared, never-written pointer, so that a record can hold one of its
// own kind (a message quoting a message). Copies share the value; comparison is by value.
template <typename T>
class OptionalRecord {
public:
    OptionalRecord() = default;
    OptionalRecord(std::nullopt_t) {}
    OptionalRecord(const T &value) : m_value(std::make_shared<const T>(value)) {}
    OptionalRecord(const std::optional<T> &value)
    {
        if (value)
            m_value = std::make_shared<const T>(*value);
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return m_value.get(); }

    friend bool operator==(const OptionalRecord &a, const OptionalRecord &b)
    {
        if (a.m_value == b.m_value)
            return true;
        return a.m_value && b.m_value && *a.m_value == *b.m_value;
    }

private:
    std::shared_ptr<const T> m_value;
};

// Hashes consistent with the records' value equality (deep over lists and nested records).
namespace RecordHash {

template <typename T>
size_t of(const T &value, size_t seed)
{
    if constexpr (std::is_enum_v<T>)
        return qHash(static_cast<int>(value), seed);
    else
        return qHash(value, seed);
}

template <typename T>
size_t of(const std::optional<T> &value, size_t seed)
{
    return value ? of(*value, seed ^ 1u) : seed;
}

template <typename T>
size_t of(const OptionalRecord<T> &value, size_t seed)
{
    return value ? of(*value, seed ^ 1u) : seed;
}

template <typename T>
size_t of(const QList<T> &list, size_t seed)
{
    size_t h = qHash(list.size(), seed);
    for (const T &element : list)
        h = of(element, h);
    return h;
}

template <typename... Fields>
size_t combine(size_t seed, const Fields &...fields)
{
    size_t h = seed;
    ((h = of(fields, h) ^ (h * 31u)), ...);
    return h;
}

} // namespace RecordHash

// The text form "Name(field: value, field: value)". Absent values read "null", timestamps are
// ISO-8601, lists are bracketed and enums use their JSON names.
class TextForm {
public:
    explicit TextForm(const char *record) : m_text(QString::fromLatin1(record) + u'(') {}

    template <typename V>
    TextForm &field(const char *name, const V &value)
    {
        if (!m_first)
            m_text += QLatin1StringView(", ");
        m_first = false;
        m_text += QLatin1StringView(name);
        m_text += QLatin1StringView(": ");
        m_text += valueText(value);
        return *this;
    }

    QString done() const { return m_text + u')'; }

    static QString valueText(const QString &v) { return v; }
    static QString valueText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString valueText(int v) { return QString::number(v); }
    static QString valueText(qint64 v) { return QString::number(v); }
    static QString valueText(const QDateTime &v) { return instantToIso(v); }
    static QString valueText(const QJsonObject &v)
    {
        return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    }
    static QString valueText(UserStatus v) { return enumName(v); }
    static QString valueText(ChannelType v) { return enumName(v); }
    static QString valueText(MessageType v) { return enumName(v); }
    template <typename R>
    static QString valueText(const R &record) requires requires { record.toString(); }
    {
        return record.toString();
    }
    template <typename V>
    static QString valueText(const std::optional<V> &v)
    {
        return v ? valueText(*v) : QStringLiteral("null");
    }
    template <typename V>
    static QString valueText(const OptionalRecord<V> &v)
    {
        return v ? valueText(*v) : QStringLiteral("null");
    }
    template <typename V>
    static QString valueText(const QList<V> &list)
    {
        QString text = QStringLiteral("[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                text += QLatin1StringView(", ");
            text += valueText(list.at(i));
        }
        return text + u']';
    }

private:
    QString m_text;
    bool m_first = true;
};

// JSON values of the written form: none is null, timestamps are ISO-8601 texts.
namespace RecordJson {

inline QJsonValue of(const QString &v) { return v; }
inline QJsonValue of(bool v) { return v; }
inline QJsonValue of(int v) { return v; }
inline QJsonValue of(qint64 v) { return v; }
inline QJsonValue of(const QDateTime &v) { return instantToIso(v); }
inline QJsonValue of(const QJsonObject &v) { return v; }
inline QJsonValue of(const QStringList &v) { return QJsonArray::fromStringList(v); }
inline QJsonValue of(ChannelType v) { return enumName(v); }
inline QJsonValue of(MessageType v) { return enumName(v); }
inline QJsonValue of(UserStatus v) { return static_cast<int>(v); }
template <typename R>
QJsonValue of(const R &record) requires requires { record.toJson(); }
{
    return record.toJson();
}
template <typename V>
QJsonValue of(const std::optional<V> &v)
{
    return v ? of(*v) : QJsonValue(QJsonValue::Null);
}
template <typename V>
QJsonValue of(const OptionalRecord<V> &v)
{
    return v ? of(*v) : QJsonValue(QJsonValue::Null);
}
template <typename R>
QJsonValue of(const QList<R> &list) requires requires(const R &r) { r.toJson(); }
{
    QJsonArray array;
    for (const R &element : list)
        array.append(element.toJson());
    return array;
}

} // namespace RecordJson

// Optional fields as QML sees them: null when absent.
namespace RecordQml {

template <typename V>
QVariant of(const std::optional<V> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant::fromValue(nullptr);
}

template <typename R>
QVariantList listOf(const QList<R> &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const R &element : list)
        result.append(QVariant::fromValue(element));
    return result;
}

} // namespace RecordQml
