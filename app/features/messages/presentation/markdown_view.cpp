/*
 * Feeds a message's text through parsing and layout, then paints the result and answers the
 * pointer. The setters and the theme signal all end in relayout(), which parses only after the
 * content changed and lays out only when the width differs from the last one used. Pointer
 * handlers turn points into flat text positions through m_layout. Both selection ends change only
 * in select(), which also coordinates the views through the shared s_selectionOwner.
 */
#include "features/messages/presentation/markdown_view.h"

#include "core/state/app_container.h"
#include "core/theme/app_theme.h"
#include "features/messages/domain/markdown_cache.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>

using namespace Qt::StringLiterals;

// A QPointer turns null when its view is destroyed, so select() can test it after the owning
// message has gone.
QPointer<MarkdownView> MarkdownView::s_selectionOwner;

MarkdownView::MarkdownView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    m_style = MarkdownStyle::current();
    if (AppContainer::exists()) {
        // A theme change redraws the text in its colours; fonts do not change with it.
        connect(&AppContainer::instance().theme(), &AppTheme::colorsChanged, this, [this] {
            m_style = MarkdownStyle::current();
            // No usable width equals -1, so relayout() runs in full although the available width
            // is the same.
            m_laidOutWidth = -1;
            relayout();
        });
    }
}

MarkdownView::~MarkdownView() = default;

void MarkdownView::setMessageId(const QString &id)
{
    if (id == m_messageId)
        return;
    m_messageId = id;
    contentWasSet();
}

void MarkdownView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    contentWasSet();
}

void MarkdownView::contentWasSet()
{
    m_contentDirty = true;
    // Selected positions count characters of the old text, so they are dropped before the new text
    // is laid out.
    clearSelection();
    emit contentChanged();
    // While the item is being made its width may not be known yet: it is laid out once, when complete.
    if (isComponentComplete())
        relayout();
}

void MarkdownView::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    relayout();
}

void MarkdownView::setAvailableWidth(qreal width)
{
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    emit availableWidthChanged();
    if (isComponentComplete())
        relayout();
}

void MarkdownView::relayout()
{
    // Counted before the layout below replaces the slots, so that the two counts can be compared
    // at the end.
    const int imagesBefore = imageCount();
    if (m_contentDirty) {
        m_document = MarkdownCache::shared().document(m_messageId, m_text);
        m_contentDirty = false;
        // If the width is still 0, the parsed document is kept and this -1 makes the first real
        // width trigger the layout.
        m_laidOutWidth = -1;
    }
    // A list's row is made before the list gives it its width: laying the text out at no width
    // would break it after every character, only to do it again a moment later.
    if (m_availableWidth == m_laidOutWidth || m_availableWidth <= 0)
        return;
    m_laidOutWidth = m_availableWidth;
    m_layout.layout(m_document.blocks, m_style, m_availableWidth);
    setImplicitSize(m_layout.contentWidth(), m_layout.height());
    update();
    // Places can move while the count stays the same: going from two images to two emits only
    // imagesChanged, from two to none emits both signals.
    if (imagesBefore != 0 || imageCount() != 0)
        emit imagesChanged();
    if (imagesBefore != imageCount())
        emit imageCountChanged();
}

QVariantList MarkdownView::imageSlots() const
{
    QVariantList list;
    for (const MarkdownLayout::ImageSlot &slot : m_layout.images())
        list.append(QVariantMap{{u"x"_s, slot.rect.x()},          {u"y"_s, slot.rect.y()},
                                {u"width"_s, slot.rect.width()}, {u"height"_s, slot.rect.height()},
                                {u"url"_s, slot.url},            {u"alt"_s, slot.alt}});
    return list;
}

void MarkdownView::setImageSize(int index, qreal width, qreal height)
{
    if (index < 0 || index >= imageCount())
        return;
    // The caller counts images, but the layout stores sizes by block, so the slot supplies the
    // block number.
    if (m_layout.setImageSize(m_layout.images().at(index).block, QSizeF(width, height))) {
        m_laidOutWidth = -1;
        relayout();
    }
}

QString MarkdownView::selectedText() const
{
    return m_selectionFrom == m_selectionTo ? QString() : m_layout.textBetween(m_selectionFrom, m_selectionTo);
}

void MarkdownView::select(int from, int to)
{
    // With a length of 10, select(-3, 50) becomes 0 to 10, and select(20, 30) collapses to an
    // empty selection at 10. The ends are not swapped, so callers pass the smaller first.
    from = std::clamp(from, 0, m_layout.length());
    to = std::clamp(to, 0, m_layout.length());
    if (from == m_selectionFrom && to == m_selectionTo)
        return;
    // The nested call passes equal ends, so it leaves s_selectionOwner alone and cannot recurse
    // further.
    if (from != to && s_selectionOwner && s_selectionOwner != this)
        s_selectionOwner->clearSelection();
    if (from != to)
        s_selectionOwner = this;
    m_selectionFrom = from;
    m_selectionTo = to;
    update();
    emit selectionChanged();
}

void MarkdownView::clearSelection()
{
    select(0, 0);
}

void MarkdownView::paint(QPainter *painter)
{
    m_layout.paint(*painter, m_selectionFrom, m_selectionTo, m_style);
}

void MarkdownView::mousePressEvent(QMouseEvent *event)
{
    m_anchor = m_layout.positionAt(event->position());
    m_pressedLink = m_layout.linkAt(event->position());
    clearSelection();
    // Accepting the press makes this item the grabber, which is what brings it the moves and the
    // release.
    event->accept();
}

void MarkdownView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_anchor < 0)
        return;
    const int at = m_layout.positionAt(event->position());
    if (at != m_anchor) {
        // A drag that selects keeps the pointer: the list would take it for a flick otherwise.
        setKeepMouseGrab(true);
        // Once the pointer has reached another position, coming back to the link no longer opens
        // it.
        m_pressedLink.clear();
    }
    // Dragging backwards from 8 to 3 selects 3 to 8.
    select(std::min(m_anchor, at), std::max(m_anchor, at));
}

void MarkdownView::mouseReleaseEvent(QMouseEvent *event)
{
    setKeepMouseGrab(false);
    m_anchor = -1;
    // A release either copies a selection or opens a link, and the link must have the same URL as
    // the one pressed.
    if (m_selectionFrom != m_selectionTo) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection())
            clipboard->setText(selectedText(), QClipboard::Selection);
    } else if (!m_pressedLink.isEmpty() && m_layout.linkAt(event->position()) == m_pressedLink) {
        emit linkActivated(m_pressedLink);
    }
    m_pressedLink.clear();
}

// Losing the grab ends the drag without a release: the selection made so far stays, but nothing is
// copied or opened.
void MarkdownView::mouseUngrabEvent()
{
    setKeepMouseGrab(false);
    m_anchor = -1;
    m_pressedLink.clear();
}

void MarkdownView::hoverMoveEvent(QHoverEvent *event)
{
    const QPointF at = event->position();
    // Must come before the cursor is chosen, which reads m_hoveredLink.
    setHoveredLink(m_layout.linkAt(at));
    const Qt::CursorShape shape = !m_hoveredLink.isEmpty()    ? Qt::PointingHandCursor
                                : m_layout.isOverText(at) ? Qt::IBeamCursor
                                                              : Qt::ArrowCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
    event->ignore();
}

void MarkdownView::hoverLeaveEvent(QHoverEvent *event)
{
    setHoveredLink({});
    unsetCursor();
    event->ignore();
}

void MarkdownView::setHoveredLink(const QString &link)
{
    if (link == m_hoveredLink)
        return;
    m_hoveredLink = link;
    emit hoveredLinkChanged();
}
