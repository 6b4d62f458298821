#include "palette_blend.h"

#include "theme_provider.h"

namespace {

QColor mixColor(const QColor& a, const QColor& b, qreal t)
{
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

} // namespace

PaletteBlend::PaletteBlend(ThemeProvider* theme, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_from(theme->scheme())
    , m_to(m_from)
    , m_colors(m_from)
{
    m_animation.setDuration(kBlendMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_colors = mix(m_from, m_to, value.toReal());
        emit colorsChanged();
    });
    connect(m_theme, &ThemeProvider::changed, this, &PaletteBlend::follow);
}

void PaletteBlend::follow()
{
    const ColorScheme target = m_theme->scheme();
    if (target == m_to)
        return;
    // A switch during a blend starts from the colours showing now.
    m_animation.stop();
    m_from = m_colors;
    m_to = target;
    m_animation.start();
}

ColorScheme PaletteBlend::mix(const ColorScheme& from, const ColorScheme& to, qreal t)
{
    ColorScheme s = t >= 1.0 ? to : from;
    s.dark = t >= 1.0 ? to.dark : from.dark;
#define DOMIVO_MIX(role) s.role = mixColor(from.role, to.role, t);
    DOMIVO_MIX(primary)
    DOMIVO_MIX(onPrimary) DOMIVO_MIX(primaryContainer) DOMIVO_MIX(onPrimaryContainer)
        DOMIVO_MIX(secondary) DOMIVO_MIX(onSecondary) DOMIVO_MIX(secondaryContainer)
            DOMIVO_MIX(onSecondaryContainer) DOMIVO_MIX(tertiary) DOMIVO_MIX(onTertiary)
                DOMIVO_MIX(error) DOMIVO_MIX(onError) DOMIVO_MIX(errorContainer)
                    DOMIVO_MIX(onErrorContainer) DOMIVO_MIX(surface) DOMIVO_MIX(onSurface)
                        DOMIVO_MIX(surfaceVariant) DOMIVO_MIX(onSurfaceVariant)
                            DOMIVO_MIX(surfaceContainerLow) DOMIVO_MIX(surfaceContainer)
                                DOMIVO_MIX(surfaceContainerHigh) DOMIVO_MIX(outline)
                                    DOMIVO_MIX(outlineVariant) DOMIVO_MIX(shadow)
                                        DOMIVO_MIX(inverseSurface) DOMIVO_MIX(inverseOnSurface)
                                            DOMIVO_MIX(inversePrimary) DOMIVO_MIX(background)
                                                DOMIVO_MIX(onBackground)
#undef DOMIVO_MIX
                                                    return s;
}
