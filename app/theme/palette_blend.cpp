/*
 * Turns a change of theme into a run of intermediate palettes. The theme's signal leads to
 * follow(), which fixes the two end points and starts the animation; each animation value then
 * goes through mix() into m_colors and is announced.
 */
#include "palette_blend.h"

#include "theme_provider.h"

namespace {

QColor mixColor(const QColor& a, const QColor& b, qreal t)
{
    // Alpha is mixed like the colour channels: halfway between panel borders 0x33000000 and
    // 0x0F000000 it is (51 + 15) / 2 = 33, or 0x21.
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
    // A notification without a new palette stops here, so a blend already heading for this target
    // runs on undisturbed.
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
    // Returning the ends themselves avoids rounding, so a finished blend holds exactly the target.
    if (t <= 0.0)
        return from;
    if (t >= 1.0)
        return to;
    ColorScheme s;
    s.dark = from.dark; // the brightness flag switches at the end
#define DOMIVO_MIX(role) s.role = mixColor(from.role, to.role, t);
    DOMIVO_COLOR_ROLES(DOMIVO_MIX)
#undef DOMIVO_MIX
    return s;
}
