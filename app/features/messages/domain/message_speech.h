#pragma once

#include <QString>

struct MarkdownBlock;
struct Message;

// What a screen reader reads for a message row: one sentence list a listener can follow without
// seeing the layout, so everything drawn around the text (reply quote, files, reactions, marks)
// is spoken in words and nothing hidden leaks in.
namespace MessageSpeech {

// One Markdown block as read aloud: list numbers and task marks kept, quotes and code announced,
// link targets spoken after their text when they differ from it.
QString block(const MarkdownBlock &block);

// The whole row: author, time, text, reply context, attachments, reactions, then state marks.
QString row(const Message &message, const QString &authorName, const QString &when);

} // namespace MessageSpeech
