/*
 * Defines a value record that C++ reads through public members and QML through constant
 * properties. The optional width and height reach QML by way of private getters that wrap them in
 * a QVariant.
 */
#pragma once

#include "shared/models/record_support.h"

#include <QJsonObject>
#include <QQmlEngine>
#include <QString>
#include <optional>

// A file attached to a message. Width and height are known for images only.
struct Attachment {
    Q_GADGET
    QML_VALUE_TYPE(attachment)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString filename MEMBER filename CONSTANT)
    Q_PROPERTY(QString contentType MEMBER contentType CONSTANT)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QVariant width READ widthOrNull CONSTANT)
    Q_PROPERTY(QVariant height READ heightOrNull CONSTANT)

public:
    QString id;
    QString filename;
    QString contentType;
    qint64 sizeBytes = 0;
    QString url;
    std::optional<int> width;
    std::optional<int> height;

    static Attachment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // Leaves this object as it is: a.with(&Attachment::width, 640) returns a copy whose width is
    // 640. T and V are deduced separately, so a plain int can be assigned to an optional member.
    template <typename T, typename V>
    Attachment with(T Attachment::*field, V &&value) const
    {
        Attachment copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const Attachment &) const = default;

private:
    QVariant widthOrNull() const { return RecordQml::of(width); }
    QVariant heightOrNull() const { return RecordQml::of(height); }
};

size_t qHash(const Attachment &attachment, size_t seed = 0);
