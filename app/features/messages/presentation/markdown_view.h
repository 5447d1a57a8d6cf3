#pragma once

#include "features/messages/presentation/markdown_layout.h"

#include <QPointer>
#include <QQuickPaintedItem>

// A message's Markdown, drawn by one item: every block's text laid out and painted here rather than
// by an item (and a rich-text document) per block, which is what opening a channel spends most of its
// time on. Parsed once per (message id, content) through the shared cache. The text can be selected
// with the pointer across blocks (the selection goes to the system's selection clipboard where there
// is one); web links open on a click. Images are not drawn here: `images` lists their places and the
// image items placed over them report their size back with setImageSize().
class MarkdownView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY contentChanged)
    // The width the text wraps at. The item itself is only as wide as what it draws (its implicit
    // width): most messages are a short line, and every pixel of the item is painted and blended.
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(QString hoveredLink READ hoveredLink NOTIFY hoveredLinkChanged)
    // How many images the message shows, and each one's place: {x, y, width, height, url, alt}.
    Q_PROPERTY(int imageCount READ imageCount NOTIFY imageCountChanged)
    Q_PROPERTY(QVariantList imageSlots READ imageSlots NOTIFY imagesChanged)

public:
    explicit MarkdownView(QQuickItem *parent = nullptr);
    ~MarkdownView() override;

    QString messageId() const { return m_messageId; }
    void setMessageId(const QString &id);
    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    QString selectedText() const;
    QString hoveredLink() const { return m_hoveredLink; }
    int imageCount() const { return int(m_layout.images().size()); }

    QVariantList imageSlots() const;
    // The image's natural size once loaded; an empty size while it loads or when it fails.
    Q_INVOKABLE void setImageSize(int index, qreal width, qreal height);
    Q_INVOKABLE void select(int from, int to);

    void paint(QPainter *painter) override;

signals:
    void contentChanged();
    void availableWidthChanged();
    void selectionChanged();
    void hoveredLinkChanged();
    void imageCountChanged();
    void imagesChanged();
    void linkActivated(const QString &link);

protected:
    void componentComplete() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    void contentWasSet();
    void relayout();
    void setHoveredLink(const QString &link);
    void clearSelection();

    QString m_messageId;
    QString m_text;
    MarkdownDocument m_document;
    MarkdownStyle m_style;
    MarkdownLayout m_layout;
    qreal m_availableWidth = 0;
    qreal m_laidOutWidth = -1;
    bool m_contentDirty = true;
    int m_selectionFrom = 0;
    int m_selectionTo = 0;
    int m_anchor = -1;
    QString m_pressedLink;
    QString m_hoveredLink;
    // One selection at a time across every message: a new one clears the last.
    static QPointer<MarkdownView> s_selectionOwner;
};
