/*
 * Fetches pictures by address, decodes them into a shared in-memory cache and paints them as
 * antialiased circles. A new source leads to load(), which either takes a cached picture at once
 * or hands fetch() a callback. Each fetch ends in finish(), which decodes, stores the picture and
 * then calls everyone waiting for that address. The cache is one object for the process and takes
 * no locks, so all calls belong on the same thread.
 */
#include "shared/widgets/circle_image.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlEngine>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Asking for the size before read() lets the decoder scale as it decodes. A 1024x512 picture
    // becomes 512x256: expanding makes the short side 256 and keeps the ratio. If the format
    // cannot tell its size up front, the picture is decoded at full size.
    const QSize size = reader.size();
    if (size.isValid()) {
        const int shortSide = std::min(size.width(), size.height());
        if (shortSide > AvatarImageCache::kMaxSide)
            reader.setScaledSize(size.scaled(AvatarImageCache::kMaxSide, AvatarImageCache::kMaxSide,
                                             Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QNetworkAccessManager &fallbackNetwork()
{
    static QNetworkAccessManager network;
    return network;
}

} // namespace

AvatarImageCache &AvatarImageCache::instance()
{
    static AvatarImageCache cache;
    return cache;
}

const QImage *AvatarImageCache::cached(const QUrl &url) const
{
    return m_images.object(url);
}

void AvatarImageCache::clear()
{
    m_images.clear();
}

void AvatarImageCache::fetch(const QUrl &url, QNetworkAccessManager *network, QObject *receiver,
                             std::function<void(const QImage &)> done)
{
    // The first waiter for an address starts the load, using its own network manager; later ones
    // only join the list, which finish() empties.
    auto &waiters = m_waiting[url];
    waiters.append({receiver, std::move(done)});
    if (waiters.size() > 1)
        return; // already on its way

    const QString scheme = url.scheme();
    if (scheme == u"http"_s || scheme == u"https"_s) {
        QNetworkAccessManager &nam = network ? *network : fallbackNetwork();
        QNetworkReply *reply = nam.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, url, reply] {
            reply->deleteLater();
            // A failed download passes empty bytes, which finish() turns into a null image for the
            // waiters.
            finish(url, reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray());
        });
        return;
    }
    // Local pictures are read on the next turn of the event loop, so that callers see the same
    // order of events as for a download.
    QTimer::singleShot(0, qApp, [this, url] {
        QString path;
        // QFile knows resources by a colon path, so qrc:/icons/a.png is opened as :/icons/a.png.
        // Any other scheme leaves the path empty and ends as a failure.
        if (url.scheme() == u"qrc"_s)
            path = u":"_s + url.path();
        else if (url.isLocalFile())
            path = url.toLocalFile();
        QByteArray bytes;
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        finish(url, bytes);
    });
}

void AvatarImageCache::finish(const QUrl &url, const QByteArray &bytes)
{
    const QImage image = bytes.isEmpty() ? QImage() : decode(bytes);
    // The cost is in KiB and at least 1, so tiny pictures still count; 256x256 at 4 bytes a pixel
    // costs 256. QCache owns the copy and may evict it at once, so the waiters below get the local
    // image instead.
    if (!image.isNull())
        m_images.insert(url, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    // The list is taken out before any callback runs, so a callback that fetches the same address
    // again starts a new load rather than changing the list being walked.
    const QList<Waiter> waiters = m_waiting.take(url);
    for (const Waiter &waiter : waiters) {
        if (waiter.receiver)
            waiter.done(image);
    }
}

CircleImage::CircleImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CircleImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    // While QML is still creating the item, only the address is stored; componentComplete() then
    // does the first load.
    if (isComponentComplete())
        load();
}

void CircleImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void CircleImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void CircleImage::load()
{
    // Each load gets a new number, and a callback holding an older one is ignored. If A is loading
    // as number 1 when the source becomes B, A's late result finds 2 here and is dropped.
    const int generation = ++m_generation;
    m_image = QImage();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    if (const QImage *hit = AvatarImageCache::instance().cached(m_source)) {
        // Copied, since the cache may delete its own image on a later insert. The update() above
        // has already scheduled the repaint.
        m_image = *hit;
        setStatus(Ready);
        return;
    }
    setStatus(Loading);
    QQmlEngine *engine = qmlEngine(this);
    AvatarImageCache::instance().fetch(m_source, engine ? engine->networkAccessManager() : nullptr, this,
                                       [this, generation](const QImage &image) {
        if (generation != m_generation)
            return; // the source changed meanwhile
        m_image = image;
        setStatus(image.isNull() ? Error : Ready);
        update();
    });
}

void CircleImage::paint(QPainter *painter)
{
    // Besides having nothing to draw, a null image would make the scale below divide by zero.
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF box(0, 0, width(), height());
    // Cover the box: scale the short side to fit and crop the long one around the centre.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 200x100 picture in a 50x50 box scales to 100x50 and starts at x = 25 - 50 = -25, so 25
    // units are cropped on either side.
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    // A textured ellipse rather than a clip path: the raster engine clips without antialiasing.
    QTransform toTarget;
    toTarget.translate(target.x(), target.y());
    toTarget.scale(target.width() / m_image.width(), target.height() / m_image.height());
    QBrush picture(m_image);
    picture.setTransform(toTarget);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(picture);
    painter->drawEllipse(box);
}
