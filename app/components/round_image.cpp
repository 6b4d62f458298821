/*
 * Loads the image as soon as the source is set, then paints its middle square into the largest
 * circle that fits the item. The radius only sets the implicit size; painting goes by the actual
 * width and height.
 */
#include "round_image.h"

#include <QPainter>
#include <QPainterPath>

RoundImage::RoundImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_radius * 2, m_radius * 2);
}

void RoundImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // QImage wants ":/a.png" for "qrc:/a.png". A URL that is neither qrc nor a local file gives an
    // empty path, hence a null image and nothing painted.
    const QString path = source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path()
                                                                 : source.toLocalFile();
    m_image = QImage(path);
    // Emitted after the load because ready shares this signal.
    emit sourceChanged();
    update();
}

void RoundImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    setImplicitSize(radius * 2, radius * 2);
    emit radiusChanged();
    update();
}

void RoundImage::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const qreal side = std::min(width(), height());
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(target);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    // Cover the circle: crop the image's longer side.
    const qreal s = std::min(m_image.width(), m_image.height());
    // A 300 x 200 image gives s = 200 and a source square starting at (50, 0).
    const QRectF sourceRect((m_image.width() - s) / 2, (m_image.height() - s) / 2, s, s);
    painter->drawImage(target, m_image, sourceRect);
}
