/*
 * Turns QML's loosely typed values into the C++ types the message rules take, and the results into
 * strings, numbers and maps QML can read. The object keeps no state of its own, so calls need no
 * order. The card methods all go through metadataOf, which lets them treat a JSON object and a
 * variant map alike. openLink and copyText differ from the rest in acting on the desktop and the
 * clipboard.
 */
#include "features/messages/presentation/message_view.h"

#include "features/messages/domain/markdown_document.h"
#include "features/messages/domain/message_rules.h"
#include "features/messages/domain/message_speech.h"
#include "shared/models/message.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A QJsonObject is taken as it is, and anything else that converts to a map is rebuilt as one. A
// null or unsuitable value becomes nullopt, so the card rules can tell missing metadata from an
// empty object.
std::optional<QJsonObject> metadataOf(const QVariant &metadata)
{
    if (metadata.metaType() == QMetaType::fromType<QJsonObject>())
        return metadata.value<QJsonObject>();
    if (metadata.canConvert<QVariantMap>() && !metadata.isNull())
        return QJsonObject::fromVariantMap(metadata.toMap());
    return std::nullopt;
}

// "640" gives 640, while null, undefined and text such as "wide" give nullopt. The ok flag matters
// because toInt returns 0 on failure, which would pass for a real size of 0.
std::optional<int> intOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? std::optional<int>(i) : std::nullopt;
}

} // namespace

QString MessageView::timestamp(const QDateTime &createdAt, bool clock24h) const
{
    // The current time is read at the call, so a text already on screen is not updated until QML
    // asks again.
    return MessageRules::timestamp(createdAt, QDateTime::currentDateTime(), clock24h);
}

QString MessageView::clock(const QDateTime &createdAt, bool clock24h) const
{
    return MessageRules::clock(createdAt, clock24h);
}

QString MessageView::fileSize(qint64 bytes) const
{
    return MessageRules::fileSize(bytes);
}

QSizeF MessageView::imageSize(const QVariant &width, const QVariant &height, int widthSetting) const
{
    return MessageRules::imageEmbedSize(intOf(width), intOf(height), widthSetting);
}

bool MessageView::isImage(const QString &contentType) const
{
    return contentType.startsWith(u"image/"_s);
}

bool MessageView::isOwnReaction(const QVariant &reaction, const QString &userId) const
{
    return MessageRules::isOwnReaction(reaction.value<Reaction>(), userId);
}

QString MessageView::typingText(const QStringList &names) const
{
    return MessageRules::typingText(names);
}

double MessageView::typingDotOpacity(double phase, int dot) const
{
    return MessageRules::typingDotOpacity(phase, dot);
}

QString MessageView::authorName(const QVariant &message) const
{
    return MessageRules::authorName(message.value<Message>());
}

QString MessageView::previewText(const QString &content) const
{
    // simplified trims the ends and turns each run of whitespace, line breaks included, into one
    // space, which keeps the result on a single line.
    return markdownPlainText(content).simplified();
}

QString MessageView::actionFallback(const QString &action) const
{
    if (action == u"edit")
        return u"Could not save the edit."_s;
    if (action == u"remove")
        return u"Could not delete the message."_s;
    if (action == u"toggleReaction")
        return u"Could not update the reaction."_s;
    if (action == u"addReaction")
        return u"Could not add the reaction."_s;
    // An unknown action gives an empty text.
    return {};
}

QString MessageView::spokenRow(const QVariant &value, bool clock24h) const
{
    const Message message = value.value<Message>();
    return MessageSpeech::row(message, MessageRules::authorName(message), timestamp(message.createdAt, clock24h));
}

QVariantMap MessageView::githubCard(const QVariant &metadata) const
{
    const auto card = MessageRules::githubEventCard(metadataOf(metadata));
    if (!card)
        return {};
    return {{u"event"_s, card->event}, {u"colorRole"_s, card->colorRole}, {u"title"_s, card->title},
            {u"subtitle"_s, card->subtitle}, {u"url"_s, card->url}};
}

QVariantMap MessageView::cs2Card(const QVariant &metadata) const
{
    const auto card = MessageRules::cs2MatchCard(metadataOf(metadata));
    if (!card)
        return {};
    // Copied into a QVariantList, which QML can read as an array; the order of the rounds is kept.
    QVariantList rounds;
    for (bool ct : card->roundWinsCt)
        rounds.append(ct);
    return {{u"live"_s, card->live}, {u"stateText"_s, card->stateText}, {u"colorRole"_s, card->colorRole},
            {u"mapLine"_s, card->mapLine}, {u"roundText"_s, card->roundText}, {u"scoreCt"_s, card->scoreCt},
            {u"scoreT"_s, card->scoreT}, {u"ctLabel"_s, card->ctLabel}, {u"tLabel"_s, card->tLabel},
            {u"kda"_s, card->kda}, {u"kdaCaption"_s, card->kdaCaption}, {u"playerName"_s, card->playerName},
            {u"roundWinsCt"_s, rounds}};
}

bool MessageView::hasCard(const QVariant &metadata) const
{
    // Converted once for both rules; the second runs only when the first finds no card.
    const auto m = metadataOf(metadata);
    return MessageRules::githubEventCard(m).has_value() || MessageRules::cs2MatchCard(m).has_value();
}

bool MessageView::openLink(const QString &url) const
{
    // The rule is checked before the desktop is called. Strict parsing then turns a malformed
    // address into an invalid URL and does not try to repair it.
    if (!MessageRules::isOpenableLink(url))
        return false;
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

void MessageView::copyText(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
