#include "emoji_images.h"

#include <QFont>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QUrl>
#include <future>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace {
// Text past this is refused: the provider draws a badge's symbol, not paragraphs.
constexpr int kMaxPixelSize = 512;
constexpr qsizetype kMaxTextLength = 16;

// What prepare() drew or is drawing, by pixel size and text; kept for the run (a few small
// pictures: only the texts asked for ahead are kept). The drawing threads are waited for at exit.
struct Prepared
{
    QMutex mutex;
    QHash<std::pair<int, QString>, std::shared_future<QImage>> images;
    std::vector<std::future<void>> drawing;
};
Prepared& prepared()
{
    static Prepared instance;
    return instance;
}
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
    std::shared_future<QImage> ahead;
    {
        Prepared& store = prepared();
        const QMutexLocker lock(&store.mutex);
        ahead = store.images.value({pixelSize, text});
    }
    const QImage image = ahead.valid() ? ahead.get() : draw(text, pixelSize);
    if (size)
        *size = image.size();
    return image;
}

void EmojiImages::prepare(const QStringList& texts, const QList<int>& pixelSizes)
{
    struct Picture
    {
        QString text;
        int pixelSize = 0;
        std::promise<QImage> done;
    };
    // One thread draws them in the order given (the first is the likeliest to be asked for first),
    // so that it takes one core from the start-up work beside it, not several.
    auto pictures = std::make_shared<std::vector<Picture>>();
    Prepared& store = prepared();
    const QMutexLocker lock(&store.mutex);
    for (const int pixelSize : pixelSizes) {
        if (pixelSize <= 0 || pixelSize > kMaxPixelSize)
            continue;
        for (const QString& text : texts) {
            if (text.isEmpty() || text.size() > kMaxTextLength ||
                store.images.contains({pixelSize, text}))
                continue;
            Picture& picture = pictures->emplace_back(Picture{text, pixelSize, {}});
            store.images.insert({pixelSize, text}, picture.done.get_future().share());
        }
    }
    if (pictures->empty())
        return;
    try {
        store.drawing.push_back(std::async(std::launch::async, [pictures] {
            for (Picture& picture : *pictures)
                picture.done.set_value(draw(picture.text, picture.pixelSize));
        }));
    } catch (const std::system_error&) {
        // No thread to spare: the requests draw them, as without.
        for (const Picture& picture : *pictures)
            store.images.remove({picture.pixelSize, picture.text});
    }
}

QImage EmojiImages::draw(const QString& text, int pixelSize)
{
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
    return image;
}
