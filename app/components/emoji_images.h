#pragma once

#include <QQuickImageProvider>

// "image://emoji/<pixel size>/<text>": the text (an emoji, or any short text) drawn once in the
// application font at that pixel size, on a transparent square. A colour emoji font decodes its
// glyph's picture for every text item and size that lays it out, which made the home page's
// badges a large part of the cards' first frame; an image is decoded once and shared by every
// item that shows it (Qt Quick's pixmap cache).
class EmojiImages final : public QQuickImageProvider
{
public:
    static constexpr auto kName = "emoji";

    EmojiImages();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Draws these texts at these pixel sizes on a thread of its own, ahead of the first screen
    // that shows them (a colour emoji takes a millisecond or more, the first one with its font);
    // a request for one of them takes that picture, waiting for it if it is still being drawn.
    static void prepare(const QStringList& texts, const QList<int>& pixelSizes);
    [[nodiscard]] static QImage draw(const QString& text, int pixelSize);
};
