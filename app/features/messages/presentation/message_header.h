#pragma once

#include <QFont>
#include <QQuickPaintedItem>
#include <QStaticText>

// The first line of a group of messages, drawn by one item: the author's initials on their colour in
// the left gutter, then their name in that colour, the time and "(edited)" on one baseline. A row
// makes one of these per group, so it costs what a few text items would, not a dozen items with
// their bindings. A picture, where the author has one, and the keyboard's stops on the picture and
// the name are items laid over `avatarRect` and `nameRect` by the row when it needs them. A secondary
// click on either asks for the person menu.
class MessageHeader : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString authorId READ authorId WRITE setAuthorId NOTIFY changed)
    // The name the initials come from.
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY changed)
    // The name shown.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString timestamp READ timestamp WRITE setTimestamp NOTIFY changed)
    Q_PROPERTY(bool edited READ edited WRITE setEdited NOTIFY changed)
    // Whether the initials are covered by a picture (they are not drawn then).
    Q_PROPERTY(bool pictureShown READ pictureShown WRITE setPictureShown NOTIFY changed)
    Q_PROPERTY(QRectF avatarRect READ avatarRect CONSTANT)
    Q_PROPERTY(QRectF nameRect READ nameRect NOTIFY laidOut)
    // The height of the header's line (the picture reaches below it, beside the text) and its
    // baseline, for what lines up with it.
    Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY laidOut)
    Q_PROPERTY(qreal lineBaseline READ lineBaseline NOTIFY laidOut)

public:
    static constexpr qreal kAvatarSize = 36;
    static constexpr qreal kTextX = 40 + 12;

    explicit MessageHeader(QQuickItem *parent = nullptr);

    QString authorId() const { return m_authorId; }
    void setAuthorId(const QString &id);
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString timestamp() const { return m_timestamp; }
    void setTimestamp(const QString &timestamp);
    bool edited() const { return m_edited; }
    void setEdited(bool edited);
    bool pictureShown() const { return m_pictureShown; }
    void setPictureShown(bool shown);
    QRectF avatarRect() const { return QRectF(0, 0, kAvatarSize, kAvatarSize); }
    QRectF nameRect() const { return m_nameRect; }
    qreal lineHeight() const { return m_nameRect.height(); }
    qreal lineBaseline() const { return m_baseline; }

    void paint(QPainter *painter) override;

signals:
    void changed();
    void laidOut();
    // A secondary click on the picture or the name, at this point of the header.
    void personMenuRequested(qreal x, qreal y);

protected:
    void componentComplete() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void relayout();
    void refreshStyle();

    QString m_authorId;
    QString m_displayName;
    QString m_name;
    QString m_timestamp;
    bool m_edited = false;
    bool m_pictureShown = false;
    QFont m_nameFont;
    QFont m_labelFont;
    QFont m_initialsFont;
    QColor m_labelColor;
    QColor m_authorColor;
    QString m_initials;
    QRectF m_nameRect;
    QPointF m_timestampAt;
    QPointF m_editedAt;
    qreal m_baseline = 0;
    QString m_shownName;
};
