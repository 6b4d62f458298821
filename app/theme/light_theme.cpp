/*
 * Builds the light colour scheme from a few explicit base colours, derives the remaining standard
 * roles by copying them, and then sets the program's own roles. The copies are taken at the moment
 * of assignment, so the base colours have to come first. lightMode() keeps one finished scheme and
 * returns it by reference.
 */
#include "light_theme.h"

namespace {

ColorScheme buildLight()
{
    ColorScheme s;
    s.dark = false;
    s.primary = QColor::fromRgba(0xFF1E88E5);
    s.onPrimary = QColor::fromRgba(0xFFFFFFFF);
    s.secondary = QColor::fromRgba(0xFFEEEEEE);
    s.onSecondary = QColor::fromRgba(0xFF000000);
    s.error = QColor::fromRgba(0xFFB00020);
    s.onError = QColor::fromRgba(0xFFFFFFFF);
    s.surface = QColor::fromRgba(0xFFFFFFFF);
    s.onSurface = QColor::fromRgba(0xFF000000);
    s.inversePrimary = QColor::fromRgba(0xFF212121);
    s.background = QColor::fromRgba(0xFFE0E0E0);
    s.onBackground = QColor::fromRgba(0xFF000000);
    // Roles the palette leaves open take the toolkit defaults of a light scheme: containers
    // repeat their base role, variants the surface, outlines the foreground.
    s.primaryContainer = s.primary;
    s.onPrimaryContainer = s.onPrimary;
    s.secondaryContainer = s.secondary;
    s.onSecondaryContainer = s.onSecondary;
    // Tertiary has no colour of its own: it ends up as the 0xFFEEEEEE of secondary with black on
    // it, so changing secondary also moves tertiary and the secondary container.
    s.tertiary = s.secondary;
    s.onTertiary = s.onSecondary;
    s.errorContainer = s.error;
    s.onErrorContainer = s.onError;
    s.surfaceVariant = s.surface;
    s.onSurfaceVariant = s.onSurface;
    s.surfaceContainerLow = s.surface;
    s.surfaceContainer = s.surface;
    s.surfaceContainerHigh = s.surface;
    s.outline = s.onBackground;
    s.outlineVariant = s.onBackground;
    s.shadow = QColor::fromRgba(0xFF000000);
    s.inverseSurface = s.onSurface;
    s.inverseOnSurface = s.surface;

    // The program's roles. Text roles meet 4.5:1 on the white cards and the grey background.
    setSharedRoles(s);
    // A darker blue than primary: 0xFF1E88E5 as text on white reaches only about 3.7:1, below the
    // 4.5:1 asked for.
    s.link = QColor::fromRgba(0xFF1259AD);
    s.action = QColor::fromRgba(0xFF1565C0);
    s.onAction = QColor::fromRgba(0xFFFFFFFF);
    // The grey background is the tighter case: this grey has about 6.2:1 on white but only 4.7:1
    // on 0xFFE0E0E0.
    s.muted = QColor::fromRgba(0xFF616161);
    s.panelBorder = QColor::fromRgba(0x0F000000);
    s.panelShadow = QColor::fromRgba(0x1F000000);
    s.badge = QColor::fromRgba(0xFFE3F2FD);
    s.notice = QColor::fromRgba(0xFF323232);
    s.onNotice = QColor::fromRgba(0xFFFFFFFF);
    s.focusRing = QColor::fromRgba(0xFF0B57D0);
    s.tipIcon = QColor::fromRgba(0xFFF9A825);
    return s;
}

} // namespace

const ColorScheme& lightMode()
{
    static const ColorScheme scheme = buildLight();
    return scheme;
}
