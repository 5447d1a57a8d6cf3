/*
 * Turns a message into plain sentences for a screen reader. row() starts with author and time,
 * asks contentText() for the body, then appends reply, attachments, reactions and state marks as
 * separate parts joined by spaces. contentText() prefers a GitHub or match card when the metadata
 * holds one; otherwise it reads the cached Markdown blocks one by one through block(). The
 * functions keep no state of their own, and empty parts are left out rather than spoken as stray
 * punctuation.
 */
#include "features/messages/domain/message_speech.h"

#include "features/messages/domain/markdown_cache.h"
#include "features/messages/domain/markdown_document.h"
#include "features/messages/domain/message_rules.h"
#include "shared/models/message.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace MessageSpeech {

namespace {

QString runsText(const QList<MarkdownRun> &runs)
{
    QString text;
    for (const MarkdownRun &run : runs) {
        if (run.lineBreak) {
            text += u' ';
            continue;
        }
        text += run.text;
        // A link whose text is its address is already read; otherwise the listener would never
        // learn where it goes.
        if (!run.link.isEmpty() && run.link != run.text)
            text += u" (link: "_s + run.link + u')';
    }
    return text;
}

QString withStop(const QString &text)
{
    // Ends a part so the voice pauses before the next: "Hello" becomes "Hello." while "Really?"
    // stays as it is. Empty text stays empty, which lets callers skip it.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    const QChar last = t.back();
    return (last == u'.' || last == u'!' || last == u'?' || last == u':') ? t : t + u'.';
}

QString plural(qsizetype n, const QString &one, const QString &many)
{
    return u"%1 %2"_s.arg(n).arg(n == 1 ? one : many);
}

QString contentText(const Message &message)
{
    if (const auto card = MessageRules::githubEventCard(message.metadata))
        return withStop(card->title) + u' ' + card->subtitle;
    // Each arg() call fills the lowest markers left, so the two strings take %1 and %2 and the
    // scores %3 and %4. The closing stop is added by row().
    if (const auto match = MessageRules::cs2MatchCard(message.metadata))
        return u"%1 %2, CT %3, T %4"_s.arg(match->stateText, match->mapLine).arg(match->scoreCt).arg(match->scoreT);
    QStringList parts;
    for (const MarkdownBlock &b : MarkdownCache::shared().document(message.id, message.content).blocks) {
        const QString text = block(b);
        if (!text.isEmpty())
            parts.append(withStop(text));
    }
    return parts.join(u' ');
}

} // namespace

QString block(const MarkdownBlock &b)
{
    QString text;
    switch (b.kind) {
    // A rule has nothing to read; contentText() drops the empty string.
    case MarkdownBlock::Kind::rule: return {};
    case MarkdownBlock::Kind::code: text = u"Code: "_s + b.code; break;
    case MarkdownBlock::Kind::image: text = u"Image: "_s + (b.alt.isEmpty() ? b.url : b.alt); break;
    // Tabs between cells become commas and line ends become semicolons: two rows of two cells read
    // "Table: a, b; c, d".
    case MarkdownBlock::Kind::table: text = u"Table: "_s + b.plainText().replace(u'\t', u", "_s).replace(u'\n', u"; "_s); break;
    default: text = runsText(b.runs); break;
    }
    // Prefixes are added from the inside out, so their order here is the reverse of the spoken
    // one: a finished item 2 inside a quote reads "Quote: 2. done: Buy milk".
    if (b.kind == MarkdownBlock::Kind::listItem) {
        if (b.task == MarkdownBlock::Task::done)
            text = u"done: "_s + text;
        else if (b.task == MarkdownBlock::Task::open)
            text = u"not done: "_s + text;
        if (b.ordered)
            text = QString::number(b.number) + u". "_s + text;
    }
    if (b.quoteDepth > 0 && !text.isEmpty())
        text = u"Quote: "_s + text;
    return text;
}

QString row(const Message &message, const QString &authorName, const QString &when)
{
    QStringList parts;
    parts.append(authorName + u", "_s + when + u'.');
    const QString text = contentText(message);
    if (!text.isEmpty())
        parts.append(withStop(text));
    // With the quoted message at hand its author and text are read; with just its id, the listener
    // still learns that this is a reply.
    if (message.replyTo) {
        const Message &quoted = *message.replyTo;
        const QString quotedText = markdownPlainText(quoted.content).simplified();
        parts.append(withStop(u"Reply to "_s + MessageRules::authorName(quoted)
                              + (quotedText.isEmpty() ? QString() : u": "_s + quotedText)));
    } else if (message.replyToId) {
        parts.append(u"Reply to a message."_s);
    }
    if (!message.attachments.isEmpty()) {
        QStringList names;
        for (const auto &a : message.attachments)
            names.append(a.filename);
        parts.append(plural(message.attachments.size(), u"attachment"_s, u"attachments"_s) + u": "_s
                     + names.join(u", "_s) + u'.');
    }
    if (!message.reactions.isEmpty()) {
        QStringList chips;
        for (const auto &r : message.reactions)
            chips.append(r.emoji + u' ' + QString::number(r.count) + (r.reacted ? u", yours"_s : QString()));
        parts.append(u"Reactions: "_s + chips.join(u"; "_s) + u'.');
    }
    if (message.editedAt)
        parts.append(u"Edited."_s);
    if (message.pinned)
        parts.append(u"Pinned."_s);
    if (message.isSending)
        parts.append(u"Sending."_s);
    if (message.isFailed)
        parts.append(u"Failed to send."_s);
    return parts.join(u' ');
}

} // namespace MessageSpeech
