#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// Decoded avatar pictures shared by every avatar of the process, keyed by address and bounded in
// memory; two avatars asking for the same address while it loads share one request. Failures are not
// remembered, so a picture that failed once is tried again by the next avatar that shows it.
class AvatarImageCache {
public:
    static AvatarImageCache &instance();

    // The picture when it is already decoded.
    const QImage *cached(const QUrl &url) const;
    // Loads the picture (file:, qrc: and http(s): addresses) and calls `done` later with it, or with
    // a null image when it cannot be had; never calls back synchronously. `done` is dropped when the
    // receiver is gone by then.
    void fetch(const QUrl &url, QNetworkAccessManager *network, QObject *receiver,
               std::function<void(const QImage &)> done);

    void clear();

    // Pictures are kept at most this many pixels on their short side: avatars are small.
    static constexpr int kMaxSide = 256;

private:
    void finish(const QUrl &url, const QByteArray &bytes);

    struct Waiter {
        QPointer<QObject> receiver;
        std::function<void(const QImage &)> done;
    };
    QCache<QUrl, QImage> m_images{32 * 1024}; // cost in KiB
    QHash<QUrl, QList<Waiter>> m_waiting;
};

// A picture cropped to the circle that fills the item (centred, covering it), painted on the CPU so
// that it is round with every scene-graph backend.
class CircleImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit CircleImage(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setStatus(Status status);

    QUrl m_source;
    Status m_status = Null;
    QImage m_image;
    int m_generation = 0;
};
