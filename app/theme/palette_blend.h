#pragma once

#include "color_scheme.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class ThemeProvider;

// The colours on screen: follows the theme's palette and blends every role from the old palette
// to the new one, linearly over 200 ms, whenever the theme notifies a change.
class PaletteBlend : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PaletteBlend follows the app's theme")
    Q_PROPERTY(ColorScheme colors READ colors NOTIFY colorsChanged)

public:
    static constexpr int kBlendMs = 200;

    explicit PaletteBlend(ThemeProvider* theme, QObject* parent = nullptr);

    [[nodiscard]] ColorScheme colors() const { return m_colors; }
    [[nodiscard]] bool blending() const
    {
        return m_animation.state() == QAbstractAnimation::Running;
    }
    // The mix of two schemes at t in [0, 1]; the brightness flag switches at the end.
    [[nodiscard]] static ColorScheme mix(const ColorScheme& from, const ColorScheme& to, qreal t);

signals:
    void colorsChanged();

private:
    void follow();

    ThemeProvider* m_theme;
    ColorScheme m_from;
    ColorScheme m_to;
    ColorScheme m_colors;
    QVariantAnimation m_animation;
};
