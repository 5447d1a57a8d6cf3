#pragma once

#include "shared/models/attachment.h"
#include "shared/models/reaction.h"
#include "shared/models/record_enums.h"
#include "shared/models/record_support.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <optional>

// One chat message. Creation and edit times are local wall-clock instants because every view shows
// them that way. `isSending`, `isFailed` and `nonce` belong to the client's optimistic sending: a
// message this client sent carries the nonce it chose, and the backend echoes it back.
struct Message {
    Q_GADGET
    QML_VALUE_TYPE(message)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString channelId MEMBER channelId CONSTANT)
    Q_PROPERTY(QString authorId MEMBER authorId CONSTANT)
    Q_PROPERTY(QString content MEMBER content CONSTANT)
    Q_PROPERTY(QString type READ typeName CONSTANT)
    Q_PROPERTY(QVariant replyToId READ replyToIdOrNull CONSTANT)
    Q_PROPERTY(QVariantList attachments READ attachmentList CONSTANT)
    Q_PROPERTY(QVariantList reactions READ reactionList CONSTANT)
    Q_PROPERTY(bool pinned MEMBER pinned CONSTANT)
    Q_PROPERTY(QVariant editedAt READ editedAtOrNull CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)
    Q_PROPERTY(QVariant authorUsername READ authorUsernameOrNull CONSTANT)
    Q_PROPERTY(QVariant authorDisplayName READ authorDisplayNameOrNull CONSTANT)
    Q_PROPERTY(QVariant authorAvatarUrl READ authorAvatarUrlOrNull CONSTANT)
    Q_PROPERTY(QVariant replyTo READ replyToOrNull CONSTANT)
    Q_PROPERTY(bool isSending MEMBER isSending CONSTANT)
    Q_PROPERTY(bool isFailed MEMBER isFailed CONSTANT)
    Q_PROPERTY(QVariant nonce READ nonceOrNull CONSTANT)
    Q_PROPERTY(QVariant metadata READ metadataOrNull CONSTANT)

public:
    QString id;
    QString channelId;
    QString authorId;
    QString content;
    MessageType type = MessageType::defaultMsg;
    std::optional<QString> replyToId;
    QList<Attachment> attachments;
    QList<Reaction> reactions;
    bool pinned = false;
    std::optional<QDateTime> editedAt;
    QDateTime createdAt;
    std::optional<QString> authorUsername;
    std::optional<QString> authorDisplayName;
    std::optional<QString> authorAvatarUrl;
    // The quoted message, when the backend sends it along.
    OptionalRecord<Message> replyTo;
    bool isSending = false;
    bool isFailed = false;
    std::optional<QString> nonce;
    // Free-form data read by the rich cards (GitHub events, agent cards, match cards).
    std::optional<QJsonObject> metadata;

    static Message fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // A copy with one field replaced: message.with(&Message::isFailed, true).
    template <typename T, typename V>
    Message with(T Message::*field, V &&value) const
    {
        Message copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const Message &) const = default;

private:
    QString typeName() const { return enumName(type); }
    QVariant replyToIdOrNull() const { return RecordQml::of(replyToId); }
    QVariantList attachmentList() const { return RecordQml::listOf(attachments); }
    QVariantList reactionList() const { return RecordQml::listOf(reactions); }
    QVariant editedAtOrNull() const { return RecordQml::of(editedAt); }
    QVariant authorUsernameOrNull() const { return RecordQml::of(authorUsername); }
    QVariant authorDisplayNameOrNull() const { return RecordQml::of(authorDisplayName); }
    QVariant authorAvatarUrlOrNull() const { return RecordQml::of(authorAvatarUrl); }
    QVariant replyToOrNull() const;
    QVariant nonceOrNull() const { return RecordQml::of(nonce); }
    QVariant metadataOrNull() const;
};

size_t qHash(const Message &message, size_t seed = 0);
