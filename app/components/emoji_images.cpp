#include "emoji_images.h"

#include <QFont>
#include <QPainter>
#include <QUrl>

namespace {
// Text past this is refused: the provider draws a badge's symbol, not paragraphs.
constexpr int kMaxPixelSize = 512;
constexpr qsizetype kMaxTextLength = 16;
} // namespace

EmojiImages::EmojiImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{}

QImage EmojiImages::requestImage(const QString& id, QSize* size, const QSize& /*requestedSize*/)
{
    const qsizetype slash = id.indexOf(u'/');
    bool ok = false;
    const int pixelSize = slash > 0 ? id.left(slash).toInt(&ok) : 0;
    const QString text = QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    if (!ok || pixelSize <= 0 || pixelSize > kMaxPixelSize || text.isEmpty() ||
        text.size() > kMaxTextLength) {
        if (size)
            *size = {};
        return {};
    }
    // A square with room for the glyph's overhang, as a text item of that size would have.
    const int side = pixelSize * 5 / 4;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QFont font;
    font.setPixelSize(pixelSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    if (size)
        *size = image.size();
    return image;
}
