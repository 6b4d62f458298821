/*
 * Holds the colours of one brightness as a plain value that C++ copies and compares and QML reads
 * by role name. A single macro lists the roles; code that must treat them all alike passes it
 * another macro, which is expanded once for each name, and the struct's own fields are declared
 * that way. The properties repeat the names by hand, so a new role has to be entered in both
 * places. setSharedRoles() fills the roles that don't depend on the brightness in a scheme its
 * caller supplies, and leaves the others as they are.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Every colour role, in one list: the blend, the comparison and the tests walk it, so a role
// added here blends with the others.
#define DOMIVO_COLOR_ROLES(X)                                                                      \
    X(primary)                                                                                     \
    X(onPrimary)                                                                                   \
    X(primaryContainer)                                                                            \
    X(onPrimaryContainer)                                                                          \
    X(secondary)                                                                                   \
    X(onSecondary)                                                                                 \
    X(secondaryContainer)                                                                          \
    X(onSecondaryContainer)                                                                        \
    X(tertiary)                                                                                    \
    X(onTertiary)                                                                                  \
    X(error)                                                                                       \
    X(onError)                                                                                     \
    X(errorContainer)                                                                              \
    X(onErrorContainer)                                                                            \
    X(surface)                                                                                     \
    X(onSurface)                                                                                   \
    X(surfaceVariant)                                                                              \
    X(onSurfaceVariant)                                                                            \
    X(surfaceContainerLow)                                                                         \
    X(surfaceContainer)                                                                            \
    X(surfaceContainerHigh)                                                                        \
    X(outline)                                                                                     \
    X(outlineVariant)                                                                              \
    X(shadow)                                                                                      \
    X(inverseSurface)                                                                              \
    X(inverseOnSurface)                                                                            \
    X(inversePrimary)                                                                              \
    X(background)                                                                                  \
    X(onBackground)                                                                                \
    X(bar)                                                                                         \
    X(onBar)                                                                                       \
    X(link)                                                                                        \
    X(action)                                                                                      \
    X(onAction)                                                                                    \
    X(muted)                                                                                       \
    X(panelBorder)                                                                                 \
    X(panelShadow)                                                                                 \
    X(badge)                                                                                       \
    X(success)                                                                                     \
    X(onSuccess)                                                                                   \
    X(failure)                                                                                     \
    X(onFailure)                                                                                   \
    X(notice)                                                                                      \
    X(onNotice)                                                                                    \
    X(focusRing)                                                                                   \
    X(tipIcon)                                                                                     \
    X(indicator)                                                                                   \
    X(onIndicator)                                                                                 \
    X(indicatorIdle)                                                                               \
    X(disabledFill)                                                                                \
    X(scrim)

// A complete set of colour roles for one brightness. Screens read roles by name from QML. The
// first roles are the toolkit's scheme; the rest are the program's own (bars, panels, message
// bars, focus ring ...), so that nothing on screen picks a colour by the brightness flag, which
// would switch at once instead of blending.
struct ColorScheme
{
    // The gadget gives the struct a meta-object without making it a QObject, so it can still be
    // copied and passed by value. Each property reads the field of the same name declared below; a
    // property without such a field doesn't compile. The reverse isn't caught: a role that is only
    // in the list blends and compares, but can't be found by name from QML or through the
    // meta-object. CONSTANT means that there is no change signal for a single role, so a new
    // palette reaches bindings only when the whole scheme is replaced.
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    QML_UNCREATABLE("Colour schemes come from the theme")
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor secondaryContainer MEMBER secondaryContainer CONSTANT)
    Q_PROPERTY(QColor onSecondaryContainer MEMBER onSecondaryContainer CONSTANT)
    Q_PROPERTY(QColor tertiary MEMBER tertiary CONSTANT)
    Q_PROPERTY(QColor onTertiary MEMBER onTertiary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor errorContainer MEMBER errorContainer CONSTANT)
    Q_PROPERTY(QColor onErrorContainer MEMBER onErrorContainer CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor surfaceContainerLow MEMBER surfaceContainerLow CONSTANT)
    Q_PROPERTY(QColor surfaceContainer MEMBER surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh MEMBER surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant CONSTANT)
    Q_PROPERTY(QColor shadow MEMBER shadow CONSTANT)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface CONSTANT)
    Q_PROPERTY(QColor inverseOnSurface MEMBER inverseOnSurface CONSTANT)
    Q_PROPERTY(QColor inversePrimary MEMBER inversePrimary CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER onBackground CONSTANT)
    Q_PROPERTY(QColor bar MEMBER bar CONSTANT)
    Q_PROPERTY(QColor onBar MEMBER onBar CONSTANT)
    Q_PROPERTY(QColor link MEMBER link CONSTANT)
    Q_PROPERTY(QColor action MEMBER action CONSTANT)
    Q_PROPERTY(QColor onAction MEMBER onAction CONSTANT)
    Q_PROPERTY(QColor muted MEMBER muted CONSTANT)
    Q_PROPERTY(QColor panelBorder MEMBER panelBorder CONSTANT)
    Q_PROPERTY(QColor panelShadow MEMBER panelShadow CONSTANT)
    Q_PROPERTY(QColor badge MEMBER badge CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor onSuccess MEMBER onSuccess CONSTANT)
    Q_PROPERTY(QColor failure MEMBER failure CONSTANT)
    Q_PROPERTY(QColor onFailure MEMBER onFailure CONSTANT)
    Q_PROPERTY(QColor notice MEMBER notice CONSTANT)
    Q_PROPERTY(QColor onNotice MEMBER onNotice CONSTANT)
    Q_PROPERTY(QColor focusRing MEMBER focusRing CONSTANT)
    Q_PROPERTY(QColor tipIcon MEMBER tipIcon CONSTANT)
    Q_PROPERTY(QColor indicator MEMBER indicator CONSTANT)
    Q_PROPERTY(QColor onIndicator MEMBER onIndicator CONSTANT)
    Q_PROPERTY(QColor indicatorIdle MEMBER indicatorIdle CONSTANT)
    Q_PROPERTY(QColor disabledFill MEMBER disabledFill CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)

public:
    // The flag is not in the role list, because it can't be mixed: code that walks the list leaves
    // it alone and has to set it separately. The blend keeps the first palette's value half way
    // and has the second's at the end. It still counts in the comparison below, so two schemes
    // with equal colours but different flags are unequal.
    bool dark = false;
// Turns each listed name into a field: X(primary) becomes "QColor primary;". The macro is
// undefined again right after use, so it doesn't leak into the files that include this header.
#define DOMIVO_DECLARE_ROLE(role) QColor role;
    // The fields start as invalid colours, not as black, so a role that a palette forgets can be
    // detected with isValid(). As the defaulted comparison covers each member, a role added to the
    // list is compared without further work.
    DOMIVO_COLOR_ROLES(DOMIVO_DECLARE_ROLE)
#undef DOMIVO_DECLARE_ROLE

    friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

// The program's roles that are the same in both palettes: the colours the screens name (the
// blue bar with white text, the green and accent-red message bars, the indigo onboarding
// controls) and the neutral ones.
inline void setSharedRoles(ColorScheme& s)
{
    // fromRgba() reads 0xAARRGGBB and keeps the alpha byte, which the QColor constructor taking a
    // QRgb ignores. Here alpha is 0xFF, opaque, with red 30, green 136 and blue 229. Because both
    // palettes get the same values from this function, a blend between them shows no change in
    // these roles.
    s.bar = QColor::fromRgba(0xFF1E88E5);
    // Text and icon colours are set next to the fill they are drawn on; change the two together,
    // as the contrast belongs to the pair.
    s.onBar = QColor::fromRgba(0xFFFFFFFF);
    // White on this green is about 5.1:1, above the 4.5:1 that the palette test asks for. A
    // lighter green could fall below it.
    s.success = QColor::fromRgba(0xFF2E7D32);
    s.onSuccess = QColor::fromRgba(0xFFFFFFFF);
    // The red accent; white on it would be 3.2:1, black is 6.6:1.
    s.failure = QColor::fromRgba(0xFFFF5252);
    // The only one of these text roles that is black. If the accent changes, work out the ratio
    // again before keeping it.
    s.onFailure = QColor::fromRgba(0xFF000000);
    // White on this indigo is about 6.9:1, so it passes the same text check in both palettes.
    s.indicator = QColor::fromRgba(0xFF3F51B5);
    s.onIndicator = QColor::fromRgba(0xFFFFFFFF);
    // An opaque mid grey, with all three channels at 158, so it lies between a light and a dark
    // background and is visible on either.
    s.indicatorIdle = QColor::fromRgba(0xFF9E9E9E);
    // Alpha 0x4D is 77 of 255, about 30 %, so what lies beneath shows through. Over white the grey
    // gives about 217 and over black about 39: it darkens a light surface and lightens a dark one,
    // which is why one value serves both palettes.
    s.disabledFill = QColor::fromRgba(0x4D808080);
    // Black at alpha 0x80, 128 of 255, takes away about half the brightness of what it covers:
    // white becomes about 127. With an alpha of 0xFF it would hide the content completely.
    s.scrim = QColor::fromRgba(0x80000000);
}
