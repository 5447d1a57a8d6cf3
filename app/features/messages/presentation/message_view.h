#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

// The channel view's rules for QML: timestamps, sizes, cards, link opening.
//   MessageView.timestamp(message.createdAt, clock24h.value)
class MessageView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString timestamp(const QDateTime &createdAt, bool clock24h) const;
    Q_INVOKABLE QString clock(const QDateTime &createdAt, bool clock24h) const;
    Q_INVOKABLE QString fileSize(qint64 bytes) const;
    // {width, height} of an inline image attachment.
    Q_INVOKABLE QSizeF imageSize(const QVariant &width, const QVariant &height, int widthSetting) const;
    Q_INVOKABLE bool isImage(const QString &contentType) const;
    Q_INVOKABLE bool isOwnReaction(const QVariant &reaction, const QString &userId) const;
    Q_INVOKABLE QString typingText(const QStringList &names) const;
    Q_INVOKABLE double typingDotOpacity(double phase, int dot) const;
    Q_INVOKABLE QString authorName(const QVariant &message) const;
    // A message's text on one line without its Markdown marks (reply previews, banners, results).
    Q_INVOKABLE QString previewText(const QString &content) const;
    // The words of a failed message action when the error has none of its own.
    Q_INVOKABLE QString actionFallback(const QString &action) const;
    // What a screen reader reads for a whole row (see MessageSpeech::row).
    Q_INVOKABLE QString spokenRow(const QVariant &message, bool clock24h) const;

    // The card a message's metadata asks for, as a map of its texts; empty when none.
    Q_INVOKABLE QVariantMap githubCard(const QVariant &metadata) const;
    Q_INVOKABLE QVariantMap cs2Card(const QVariant &metadata) const;
    // Whether a card replaces the message's text.
    Q_INVOKABLE bool hasCard(const QVariant &metadata) const;

    // Opens a web link in the browser; anything else is refused. Returns whether it opened.
    Q_INVOKABLE bool openLink(const QString &url) const;
    Q_INVOKABLE void copyText(const QString &text) const;
};
