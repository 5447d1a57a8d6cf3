/*
 * Converts between PhoenixFrame and its JSON array text. Meaning depends on position alone, so
 * encoding fills all five places and decoding checks the element count before reading any. The
 * first fault found throws, so a caller never receives a half-read frame.
 */
#include "core/network/phoenix_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QJsonValue refValue(const std::optional<QString> &ref)
{
    return ref ? QJsonValue(*ref) : QJsonValue(QJsonValue::Null);
}

// Only an explicit null means no reference; a number is refused, not converted.
std::optional<QString> readRef(const QJsonValue &value, const char *name)
{
    if (value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw PhoenixFrameError(std::string(name) + " is neither text nor null");
    return value.toString();
}

QString readText(const QJsonValue &value, const char *name)
{
    if (!value.isString())
        throw PhoenixFrameError(std::string(name) + " is not text");
    return value.toString();
}

} // namespace

QByteArray encodePhoenixFrame(const PhoenixFrame &frame)
{
    // A heartbeat without references goes out as [null,null,"phoenix","heartbeat",{}]; the nulls
    // hold the later elements in place.
    const QJsonArray array{refValue(frame.joinRef), refValue(frame.ref), frame.topic, frame.event,
                           frame.payload};
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

PhoenixFrame decodePhoenixFrame(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw PhoenixFrameError("not JSON: " + error.errorString().toStdString());
    if (!document.isArray())
        throw PhoenixFrameError("not a JSON array");
    const QJsonArray array = document.array();
    if (array.size() != 4 && array.size() != 5)
        throw PhoenixFrameError("expected 5 elements, got " + std::to_string(array.size()));

    PhoenixFrame frame;
    frame.joinRef = readRef(array.at(0), "join reference");
    frame.ref = readRef(array.at(1), "message reference");
    frame.topic = readText(array.at(2), "topic");
    frame.event = readText(array.at(3), "event");
    // Four elements mean the payload was left out; treating that as null leaves the frame's
    // default empty object. A list or text as payload throws.
    const QJsonValue payload = array.size() == 5 ? array.at(4) : QJsonValue(QJsonValue::Null);
    if (payload.isObject())
        frame.payload = payload.toObject();
    else if (!payload.isNull())
        throw PhoenixFrameError("payload is not an object");
    return frame;
}
