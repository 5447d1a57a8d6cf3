/*
 * Draws a message group's header line from positions computed ahead of painting. Setters store a
 * value and, once the item is complete, call relayout, which derives the colour, initials, elided
 * name and text positions, sets the implicit size and asks for a repaint. paint only reads those
 * results, and mousePressEvent tests the same rectangles, so drawing and clicking agree.
 * refreshStyle has to set the fonts before relayout measures with them, so the constructor runs
 * it.
 */
#include "features/messages/presentation/message_header.h"

#include "core/state/app_container.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "shared/utils/identity_color.h"
#include "shared/utils/initials.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kSpacing = 8;
constexpr qreal kMaxNameWidth = 320;
const QString kEdited = u"(edited)"_s;

} // namespace

MessageHeader::MessageHeader(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::RightButton);
    setAntialiasing(true);
    refreshStyle();
    if (AppContainer::exists()) {
        // Repaints without a new layout: the positions depend on texts and fonts, not on colours.
        connect(&AppContainer::instance().theme(), &AppTheme::colorsChanged, this, [this] {
            refreshStyle();
            update();
        });
    }
}

void MessageHeader::refreshStyle()
{
    // Without a container the name and label fonts and the label colour keep their defaults.
    if (AppContainer::exists()) {
        const AppTypography &type = AppContainer::instance().typography();
        m_nameFont = type.titleSmall().font;
        m_labelFont = type.labelSmall().font;
        m_labelColor = type.labelSmall().color;
    }
    // The clock and "(edited)" are set tight: the label style's tracking is for capitals.
    m_labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    m_initialsFont = QFont(AppTypography::fontFamily());
    m_initialsFont.setWeight(QFont::DemiBold);
    // For an avatar of 36 this is 13.68, cut to 13. The floor of 1 keeps the size valid, since Qt
    // rejects pixel sizes of 0 or less.
    m_initialsFont.setPixelSize(int(std::max(1.0, kAvatarSize * 0.38)));
}

// An equal value returns early and costs no layout. Values set while QML is still creating the
// item are only stored, and componentComplete then lays out once for all of them. changed goes out
// before the layout, so geometry is to be read on laidOut.
#define HEADER_SETTER(setter, member, type)                                                                  \
    void MessageHeader::setter(type value)                                                                   \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit changed();                                                                                      \
        if (isComponentComplete())                                                                           \
            relayout();                                                                                      \
    }
HEADER_SETTER(setAuthorId, m_authorId, const QString &)
HEADER_SETTER(setDisplayName, m_displayName, const QString &)
HEADER_SETTER(setName, m_name, const QString &)
HEADER_SETTER(setTimestamp, m_timestamp, const QString &)
HEADER_SETTER(setEdited, m_edited, bool)
HEADER_SETTER(setPictureShown, m_pictureShown, bool)
#undef HEADER_SETTER

void MessageHeader::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    relayout();
}

// Works from left to right, rounding each text width up. A name 100 wide puts the time at 52 + 100
// + 8 = 160; a time 30.2 wide counts as 31, so "(edited)" starts at 199. Without the edited mark
// the width is 199 - 8 = 191, dropping the gap that nothing follows.
void MessageHeader::relayout()
{
    m_authorColor = identityColor(m_authorId);
    m_initials = initialsOf(m_displayName);
    const QFontMetricsF nameMetrics(m_nameFont);
    const QFontMetricsF labelMetrics(m_labelFont);
    m_shownName = nameMetrics.elidedText(m_name, Qt::ElideRight, kMaxNameWidth);
    const qreal nameWidth = std::ceil(nameMetrics.horizontalAdvance(m_shownName));
    const qreal lineHeight = std::ceil(nameMetrics.height());
    m_baseline = nameMetrics.ascent();
    m_nameRect = QRectF(kTextX, 0, nameWidth, lineHeight);
    qreal x = kTextX + nameWidth + kSpacing;
    m_timestampAt = QPointF(x, m_baseline);
    x += std::ceil(labelMetrics.horizontalAdvance(m_timestamp)) + kSpacing;
    m_editedAt = QPointF(x, m_baseline);
    setImplicitWidth(m_edited ? x + std::ceil(labelMetrics.horizontalAdvance(kEdited)) : x - kSpacing);
    setImplicitHeight(std::max(lineHeight, kAvatarSize));
    emit laidOut();
    update();
}

void MessageHeader::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (!m_pictureShown) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_authorColor);
        painter->drawEllipse(avatarRect());
        painter->setPen(Qt::white);
        painter->setFont(m_initialsFont);
        painter->drawText(avatarRect(), Qt::AlignCenter, m_initials);
    }
    painter->setPen(m_authorColor);
    painter->setFont(m_nameFont);
    painter->drawText(QPointF(m_nameRect.x(), m_baseline), m_shownName);
    painter->setPen(m_labelColor);
    painter->setFont(m_labelFont);
    painter->drawText(m_timestampAt, m_timestamp);
    if (m_edited)
        painter->drawText(m_editedAt, kEdited);
}

void MessageHeader::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // The name's rectangle is only as wide as the elided text, so the space after a short name
    // does not count as the name.
    if (avatarRect().contains(at) || m_nameRect.contains(at)) {
        event->accept();
        emit personMenuRequested(at.x(), at.y());
        return;
    }
    // Elsewhere on the line the message's own menu opens, as on the rest of the row.
    event->ignore();
}
