#pragma once

#include <QColor>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// One run of inline text with its styles. A message is rendered from these runs, never from its raw
// text, so nothing the author typed can become markup.
struct MarkdownRun {
    Q_GADGET
    QML_VALUE_TYPE(markdownRun)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool bold MEMBER bold CONSTANT)
    Q_PROPERTY(bool italic MEMBER italic CONSTANT)
    Q_PROPERTY(bool strike MEMBER strike CONSTANT)
    Q_PROPERTY(bool code MEMBER code CONSTANT)
    Q_PROPERTY(bool emoji MEMBER emoji CONSTANT)
    Q_PROPERTY(bool lineBreak MEMBER lineBreak CONSTANT)
    Q_PROPERTY(QString link MEMBER link CONSTANT)

public:
    QString text;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    // Emoji characters, drawn with the colour emoji face.
    bool emoji = false;
    // A hard line break (the text is empty).
    bool lineBreak = false;
    // The target of the link this run belongs to; empty outside links.
    QString link;

    bool sameStyle(const MarkdownRun &o) const
    {
        return bold == o.bold && italic == o.italic && strike == o.strike && code == o.code && emoji == o.emoji
            && lineBreak == o.lineBreak && link == o.link;
    }
    bool operator==(const MarkdownRun &) const = default;
};

// Where "@<name>" stands alone in a text (not inside a word or an address), as [from, to) pairs:
// the signed-in user's name stands out wherever someone mentions them.
QList<std::pair<qsizetype, qsizetype>> mentionSpans(const QString &text, const QString &name);
// Runs as plain text (for screen readers and the clipboard).
QString plainTextOf(const QList<MarkdownRun> &runs);

// One block of a message, in reading order. Nested containers are flattened: a block carries how
// deep it sits in quotes and lists instead of holding children.
struct MarkdownBlock {
    Q_GADGET
    QML_VALUE_TYPE(markdownBlock)
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(int level MEMBER level CONSTANT)
    Q_PROPERTY(int quoteDepth MEMBER quoteDepth CONSTANT)
    Q_PROPERTY(int listDepth MEMBER listDepth CONSTANT)
    Q_PROPERTY(bool ordered MEMBER ordered CONSTANT)
    Q_PROPERTY(int number MEMBER number CONSTANT)
    Q_PROPERTY(QString task READ taskName CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString alt MEMBER alt CONSTANT)
    Q_PROPERTY(QString plainText READ plainText CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount CONSTANT)
    Q_PROPERTY(int columnCount READ columnCount CONSTANT)

public:
    enum class Kind { paragraph, heading, quote, code, listItem, table, rule, image };
    enum class Task { none, open, done };

    Kind kind = Kind::paragraph;
    // Heading level 1..6.
    int level = 0;
    int quoteDepth = 0;
    // 1 for a top-level list item, 2 inside it, …; blocks that continue an item keep its depth.
    int listDepth = 0;
    bool ordered = false;
    // The item's number in an ordered list.
    int number = 0;
    Task task = Task::none;
    // Code blocks: the fence's language and the text without its final line break.
    QString language;
    QString code;
    // Images: the source and the alternative text.
    QString url;
    QString alt;
    QList<MarkdownRun> runs;
    // Tables: rows of cells (the first row is the header) and each column's alignment
    // (Qt::AlignLeft, AlignHCenter or AlignRight).
    QList<QList<QList<MarkdownRun>>> cells;
    QList<int> alignments;

    QString kindName() const;
    QString taskName() const;
    QString plainText() const;
    int rowCount() const { return int(cells.size()); }
    int columnCount() const { return int(alignments.size()); }

    int alignment(int column) const { return alignments.value(column, Qt::AlignLeft); }

    bool operator==(const MarkdownBlock &) const = default;
};

struct MarkdownDocument {
    QList<MarkdownBlock> blocks;
    // The whole message is one to a few emoji and nothing else.
    bool emojiOnly = false;
};

// Parses GitHub-flavoured Markdown. Raw HTML is never interpreted: it comes out as literal text.
MarkdownDocument parseMarkdown(const QString &content);

// Splits text into runs of emoji and of everything else, with the other styles of `base`.
QList<MarkdownRun> splitEmoji(const QString &text, const MarkdownRun &base);
bool isEmojiOnly(const QString &text);

// A message's text as a reader sees it, without its Markdown marks: blocks on their own lines,
// images by their alternative text. For toasts and other places that cannot draw Markdown.
QString markdownPlainText(const QString &content);
