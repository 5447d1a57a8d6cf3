#pragma once

#include "shared/models/json_format_error.h"
#include "shared/models/record_enums.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <optional>

// Reads the fields of one backend object by the records' rules. "Required" readers throw a
// JsonFormatError naming the key when it is missing or of another JSON type; the others treat an
// absent key and null alike (none, the default or an empty list) but still reject a present value
// of the wrong type, so a changed backend shape is noticed instead of silently read as empty.
class JsonReader {
public:
    JsonReader(const QJsonObject &object, const char *record)
        : m_object(object)
        , m_record(record)
    {
    }

    QString text(const char *key) const;
    std::optional<QString> optionalText(const char *key) const;
    QString textOr(const char *key, const QString &fallback) const;

    bool boolean(const char *key, bool fallback = false) const;

    // Any JSON number, truncated toward zero (saturating at the type's limits).
    qint64 integer64(const char *key) const;
    int integer(const char *key) const;
    int integerOr(const char *key, int fallback) const;
    std::optional<int> optionalInteger(const char *key) const;
    // A JSON number with no fractional part; anything else fails.
    int wholeNumberOr(const char *key, int fallback) const;

    // Timestamps: `instant` keeps the written offset, `localInstant` moves to the user's zone.
    QDateTime instant(const char *key) const;
    QDateTime localInstant(const char *key) const;
    std::optional<QDateTime> optionalInstant(const char *key) const;
    std::optional<QDateTime> optionalLocalInstant(const char *key) const;
    // An unparsable text gives none instead of failing.
    std::optional<QDateTime> lenientInstant(const char *key) const;

    UserStatus userStatus(const char *key) const;
    ChannelType channelType(const char *key) const;
    MessageType messageType(const char *key) const;

    std::optional<QJsonObject> optionalObject(const char *key) const;
    QJsonArray array(const char *key) const;
    QStringList texts(const char *key) const;

    // Each element converted with R::fromJson; a failing element fails the whole list.
    template <typename R>
    QList<R> records(const char *key) const
    {
        const QJsonArray elements = array(key);
        QList<R> result;
        result.reserve(elements.size());
        for (qsizetype i = 0; i < elements.size(); ++i) {
            const QJsonValue element = elements.at(i);
            if (!element.isObject())
                fail(key, i, QStringLiteral("must hold objects"));
            try {
                result.append(R::fromJson(element.toObject()));
            } catch (const JsonFormatError &e) {
                throw e.nestedIn(record(), elementKey(key, i));
            }
        }
        return result;
    }

    template <typename R>
    std::optional<R> optionalRecord(const char *key) const
    {
        const std::optional<QJsonObject> nested = optionalObject(key);
        if (!nested)
            return std::nullopt;
        try {
            return R::fromJson(*nested);
        } catch (const JsonFormatError &e) {
            throw e.nestedIn(record(), QString::fromLatin1(key));
        }
    }

    // Absent or null.
    bool isMissing(const char *key) const;
    QJsonValue value(const char *key) const { return m_object.value(QLatin1StringView(key)); }
    QString record() const { return QString::fromLatin1(m_record); }

    [[noreturn]] void fail(const char *key, const QString &problem) const;

private:
    [[noreturn]] void fail(const char *key, qsizetype index, const QString &problem) const;
    static QString elementKey(const char *key, qsizetype index);
    QDateTime parsedInstant(const char *key) const;

    const QJsonObject m_object;
    const char *m_record;
};

// Any JSON number to an integer: truncated toward zero, saturating at the limits of qint64.
qint64 truncateToInteger(const QJsonValue &number);
// The same, limited to the range of int.
int truncateToInt(const QJsonValue &number);
