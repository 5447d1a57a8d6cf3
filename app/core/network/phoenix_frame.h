#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <stdexcept>

// One Phoenix Channels (protocol 2.0.0) frame: on the wire a JSON array
// [join_ref, ref, topic, event, payload].
struct PhoenixFrame {
    std::optional<QString> joinRef;
    std::optional<QString> ref;
    QString topic;
    QString event;
    QJsonObject payload;

    bool operator==(const PhoenixFrame &) const = default;
};

// A received text that is not a frame; what() says what is wrong with it.
class PhoenixFrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray encodePhoenixFrame(const PhoenixFrame &frame);
// Throws PhoenixFrameError. References are text or null; a missing or null payload reads as {}.
PhoenixFrame decodePhoenixFrame(const QByteArray &text);
