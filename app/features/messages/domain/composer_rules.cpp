/*
 * Decides from its arguments alone what the composer does with text, keys and files. planSend
 * trims the text and sorts it by prefix into one kind of plan, while commandsMatching looks up
 * suggestions in the fixed table of knownCommands.
 */
#include "features/messages/domain/composer_rules.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ComposerRules {

const QList<SlashCommand> &knownCommands()
{
    static const QList<SlashCommand> commands{
        {u"/ai"_s, u"Ask AI a question"_s, u"/ai <prompt>"_s},
        {u"/dev"_s, u"Ask the dev agent to build something"_s, u"/dev <request>"_s},
        {u"/poll"_s, u"Create a poll"_s, u"/poll \"Question\" \"Option1\" \"Option2\""_s},
        {u"/lfg"_s, u"Looking for group"_s, u"/lfg \"Game\" [slots]"_s},
        {u"/remind"_s, u"Set a reminder"_s, u"/remind @user 30m \"message\""_s},
    };
    return commands;
}

QList<SlashCommand> commandsMatching(const QString &text)
{
    // A space means the command word is finished: "/po" finds /poll, "/poll " finds nothing.
    if (!text.startsWith(u'/') || text.contains(u' '))
        return {};
    const QString typed = text.toLower();
    QList<SlashCommand> matching;
    for (const SlashCommand &command : knownCommands())
        if (command.name.startsWith(typed))
            matching.append(command);
    return matching;
}

SendPlan planSend(const QString &composerText)
{
    const QString text = composerText.trimmed();
    // A longer text is never sent, not even cut down.
    if (text.isEmpty() || text.size() > kMaxMessageLength)
        return {};
    // Trimming has removed any trailing space, so a bare "/ai" fails this test and ends up as a
    // server command.
    if (text.startsWith(u"/ai "_s))
        return {SendPlan::Kind::ai, text.mid(4).trimmed(), {}, {}};
    if (text.startsWith(u"/dev "_s))
        return {SendPlan::Kind::dev, text.mid(5).trimmed(), {}, {}};
    // Text starting with "//" is posted as plain text, both slashes included.
    if (text.startsWith(u'/') && !text.startsWith(u"//"_s)) {
        static const QRegularExpression whitespace(u"\\s+"_s);
        QStringList words = text.mid(1).split(whitespace, Qt::SkipEmptyParts);
        // "/lfg Chess 4" gives the command "lfg" and the arguments "Chess" and "4"; a lone "/"
        // gives an empty command.
        const QString command = words.isEmpty() ? QString() : words.takeFirst();
        return {SendPlan::Kind::serverCommand, text, command, words};
    }
    return {SendPlan::Kind::plain, text, {}, {}};
}

bool enterSends(bool enterSendsPref, bool shift, bool controlOrCommand)
{
    return enterSendsPref ? !shift : controlOrCommand;
}

std::optional<QString> tooLargeNotice(const QString &fileName, qint64 sizeBytes)
{
    // The limit is inclusive: a file of exactly 26,214,400 bytes passes.
    if (sizeBytes <= kMaxUploadBytes)
        return std::nullopt;
    return fileName + u" is too large (max 25MB)"_s;
}

QString withImage(const QString &text, const QString &fileName, const QString &publicUrl)
{
    const QString image = u"!["_s + fileName + u"]("_s + publicUrl + u")"_s;
    return text.isEmpty() ? image : text + u'\n' + image;
}

QString fileNameOf(const QString &path)
{
    return path.section(u'/', -1);
}

} // namespace ComposerRules
