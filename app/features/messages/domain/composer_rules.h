#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The composer's rules that do not depend on its state, kept apart so they can be checked as tables.
namespace ComposerRules {

inline constexpr int kMaxMessageLength = 4000;
inline constexpr qint64 kMaxUploadBytes = 25 * 1024 * 1024;

struct SlashCommand {
    QString name;
    QString description;
    QString usage;
};

// The commands the menu offers, in menu order.
const QList<SlashCommand> &knownCommands();

// The known commands whose name starts with the lower-cased text, when the text starts with "/"
// and holds no space; otherwise none.
QList<SlashCommand> commandsMatching(const QString &text);

// What sending the composer text does.
struct SendPlan {
    enum class Kind { nothing, plain, ai, dev, serverCommand };
    Kind kind = Kind::nothing;
    // plain: the text to post; ai/dev: the prompt; serverCommand: the whole trimmed text.
    QString text;
    // serverCommand only: the word after "/" and the remaining words.
    QString command;
    QStringList args;
};
SendPlan planSend(const QString &composerText);

// Whether Return/Enter sends. Otherwise the key is left to the field (a line break).
bool enterSends(bool enterSendsPref, bool shift, bool controlOrCommand);

// The toast for a file over the limit, or none.
std::optional<QString> tooLargeNotice(const QString &fileName, qint64 sizeBytes);

// The composer text after an uploaded image is added to it.
QString withImage(const QString &text, const QString &fileName, const QString &publicUrl);

// The last "/"-separated segment of a path.
QString fileNameOf(const QString &path);

} // namespace ComposerRules
