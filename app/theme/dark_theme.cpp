/*
 * Builds the dark colour scheme in three layers on one ColorScheme: the generated roles, six
 * overrides, then the roles particular to this program. A later assignment wins, so the order of
 * the layers decides the result. The first call of darkMode() runs the build, and later calls hand
 * out the same object by reference.
 */
#include "dark_theme.h"

namespace {

ColorScheme buildDark()
{
    // Generated roles of the scheme (the generator is not worth carrying for one fixed seed).
    ColorScheme s;
    s.dark = true;
    s.primary = QColor::fromRgba(0xFFA3C9FE);
    s.onPrimary = QColor::fromRgba(0xFF00315B);
    s.primaryContainer = QColor::fromRgba(0xFF1D4875);
    s.onPrimaryContainer = QColor::fromRgba(0xFFD3E4FF);
    s.secondary = QColor::fromRgba(0xFFBBC7DB);
    s.onSecondary = QColor::fromRgba(0xFF263141);
    s.secondaryContainer = QColor::fromRgba(0xFF3C4858);
    s.onSecondaryContainer = QColor::fromRgba(0xFFD7E3F8);
    s.tertiary = QColor::fromRgba(0xFFD8BDE3);
    s.onTertiary = QColor::fromRgba(0xFF3C2947);
    s.error = QColor::fromRgba(0xFFFFB4AB);
    s.onError = QColor::fromRgba(0xFF690005);
    s.errorContainer = QColor::fromRgba(0xFF93000A);
    s.onErrorContainer = QColor::fromRgba(0xFFFFDAD6);
    s.surface = QColor::fromRgba(0xFF111418);
    s.onSurface = QColor::fromRgba(0xFFE1E2E8);
    s.surfaceVariant = QColor::fromRgba(0xFF43474E);
    s.onSurfaceVariant = QColor::fromRgba(0xFFC3C6CF);
    s.surfaceContainerLow = QColor::fromRgba(0xFF191C20);
    s.surfaceContainer = QColor::fromRgba(0xFF1D2024);
    s.surfaceContainerHigh = QColor::fromRgba(0xFF272A2F);
    s.outline = QColor::fromRgba(0xFF8D9199);
    s.outlineVariant = QColor::fromRgba(0xFF43474E);
    s.shadow = QColor::fromRgba(0xFF000000);
    s.inverseSurface = QColor::fromRgba(0xFFE1E2E8);
    s.inverseOnSurface = QColor::fromRgba(0xFF2E3035);
    s.inversePrimary = QColor::fromRgba(0xFF39608F);
    s.background = QColor::fromRgba(0xFF111418);
    s.onBackground = QColor::fromRgba(0xFFE1E2E8);

    // The six replacements.
    s.primaryContainer = QColor::fromRgba(0xFF1E88E5);
    s.onPrimaryContainer = QColor::fromRgba(0xFF000000);
    s.secondaryContainer = QColor::fromRgba(0xFF2196F3);
    s.onSecondaryContainer = QColor::fromRgba(0xFF000000);
    s.error = QColor::fromRgba(0xFFCF6679);
    s.onError = QColor::fromRgba(0xFF000000);

    // The program's roles.
    setSharedRoles(s);
    // These copy the values as they stand now: link and action take the generated primary
    // 0xFFA3C9FE, which no replacement touches. A change to s.primary further down would not reach
    // them.
    s.link = s.primary;
    s.action = s.primary;
    s.onAction = s.onPrimary;
    s.muted = QColor::fromRgba(0xFFA3A7AE);
    // The first byte is alpha: 0x33 is 51 of 255, black at 20 percent, and 0x66 is black at 40
    // percent. fromRgba keeps it, whereas the QColor constructor taking a QRgb ignores it.
    s.panelBorder = QColor::fromRgba(0x33000000);
    s.panelShadow = QColor::fromRgba(0x66000000);
    s.badge = QColor::fromRgba(0xFF1D3A5C);
    s.notice = s.inverseSurface;
    s.onNotice = s.surface;
    s.focusRing = QColor::fromRgba(0xFFD3E4FF);
    s.tipIcon = QColor::fromRgba(0xFFFFD54F);
    return s;
}

} // namespace

const ColorScheme& darkMode()
{
    // Initialised once even when threads race for the first call, and alive until exit, so callers
    // may hold the reference.
    static const ColorScheme scheme = buildDark();
    return scheme;
}
