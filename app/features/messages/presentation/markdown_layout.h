#pragma once

#include "features/messages/domain/markdown_document.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

// What a message's text is drawn with: the fonts of the type scale and the theme's colours.
struct MarkdownStyle {
    QFont body;
    // Headings of level 1, 2 and 3 or deeper.
    QFont heading1;
    QFont heading2;
    QFont heading3;
    QFont label;
    QString monospaceFamily = QStringLiteral("monospace");
    QString emojiFamily;
    QColor text = Qt::black;
    QColor secondary = Qt::darkGray;
    QColor labelColor = Qt::darkGray;
    QColor link = Qt::blue;
    QColor codeBackground = Qt::lightGray;
    QColor raised = Qt::lightGray;
    QColor border = Qt::gray;
    QColor accent = Qt::blue;
    QColor selection = Qt::cyan;
    QColor selectedText = Qt::black;
    // The tick inside a done task's filled box.
    QColor tickColor = Qt::white;
    // "@<mentionName>" standing alone is highlighted in `mention` (the signed-in user's name).
    QString mentionName;
    QColor mention = Qt::blue;

    // The client's type scale and the active theme's colours.
    static MarkdownStyle current();
};

// A message's blocks laid out at one width, as lines of text and the shapes behind them. Every
// paragraph, list item, code block and table cell is one text layout; nothing the author typed is
// interpreted as markup, it only chooses the runs' formats. Pieces of text are numbered in reading
// order into one flat text, which is what a selection spans and copies.
class MarkdownLayout {
public:
    struct Shape {
        QRectF rect;
        QColor fill;
        QColor stroke;
        qreal strokeWidth = 0;
        qreal radius = 0;
    };
    struct Link {
        int from = 0;
        int length = 0;
        QString url;
    };
    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        QPointF position;
        QColor color;
        // Where this piece starts in the flat text; -1 for marks that cannot be selected (bullets,
        // a code block's language).
        int start = -1;
        // What separates it from the piece before it in copied text.
        QChar separator = u'\n';
        QList<Link> links;
        QRectF bounds() const;
    };
    struct ImageSlot {
        int block = 0;
        QRectF rect;
        QString url;
        QString alt;
    };

    MarkdownLayout() = default;
    MarkdownLayout(const MarkdownLayout &) = delete;
    MarkdownLayout &operator=(const MarkdownLayout &) = delete;

    void layout(const QList<MarkdownBlock> &blocks, const MarkdownStyle &style, qreal width);
    // An image's natural size once it has loaded (empty while it loads or when it fails): its slot
    // takes the image's shape from the next layout on.
    bool setImageSize(int block, const QSizeF &size);

    qreal height() const { return m_height; }
    // How far right anything is drawn (at most the width laid out at).
    qreal contentWidth() const { return m_contentWidth; }
    const std::vector<Piece> &pieces() const { return m_pieces; }
    const QList<Shape> &shapes() const { return m_shapes; }
    const QList<ImageSlot> &images() const { return m_images; }

    // The flat text position nearest to a point (for selecting), and the link under it.
    int positionAt(const QPointF &point) const;
    QString linkAt(const QPointF &point) const;
    // Whether the point is over a piece of selectable text.
    bool isOverText(const QPointF &point) const;
    // The text between two flat positions, pieces joined by their separators.
    QString textBetween(int from, int to) const;
    int length() const { return m_length; }

    void paint(QPainter &painter, int selectionFrom, int selectionTo, const MarkdownStyle &style) const;

private:
    Piece &addText(const QList<MarkdownRun> &runs, const QFont &font, const QColor &color, const QPointF &at,
                   qreal width, const MarkdownStyle &style, QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere,
                   Qt::Alignment alignment = Qt::AlignLeft, QChar separator = u'\n');
    Piece &addMark(const QString &text, const QFont &font, const QColor &color, const QPointF &at);
    qreal layoutTable(const MarkdownBlock &block, const MarkdownStyle &style, const QPointF &at, qreal width);
    int charAt(const Piece &piece, const QPointF &point) const;

    std::vector<Piece> m_pieces;
    QList<Shape> m_shapes;
    QList<ImageSlot> m_images;
    QList<QRectF> m_ticks;
    QHash<int, QSizeF> m_imageSizes;
    qreal m_height = 0;
    qreal m_contentWidth = 0;
    int m_length = 0;
    bool m_hasText = false;
};
