pragma Singleton
import QtQuick
import Domivo

// The colours every screen draws with, by role. They follow the blended palette, so a theme
// switch fades every visible colour over 200 ms. Screens take colours only from here: a colour
// picked by the dark flag would switch at once.
QtObject {
    readonly property var colors: App.palette.colors
    // The brightness of the colours showing: flips when a blend ends, for what only the
    // toolkit's style can draw.
    readonly property bool dark: colors.dark

    readonly property color primary: colors.primary
    readonly property color textOnPrimary: colors.onPrimary
    readonly property color primaryContainer: colors.primaryContainer
    readonly property color textOnPrimaryContainer: colors.onPrimaryContainer
    readonly property color secondary: colors.secondary
    readonly property color textOnSecondary: colors.onSecondary
    readonly property color secondaryContainer: colors.secondaryContainer
    readonly property color error: colors.error
    readonly property color textOnError: colors.onError
    readonly property color surface: colors.surface
    readonly property color textOnSurface: colors.onSurface
    readonly property color surfaceVariant: colors.surfaceVariant
    readonly property color textOnSurfaceVariant: colors.onSurfaceVariant
    readonly property color surfaceContainer: colors.surfaceContainer
    readonly property color surfaceContainerHigh: colors.surfaceContainerHigh
    readonly property color outline: colors.outline
    readonly property color outlineVariant: colors.outlineVariant
    readonly property color shadow: colors.shadow
    readonly property color background: colors.background
    readonly property color textOnBackground: colors.onBackground
    // Cards: white on the grey light background, a raised tone on the dark one.
    readonly property color card: colors.surfaceContainerHigh
    // Secondary text ("grey" in the screens).
    readonly property color muted: colors.muted
    // Text in the accent colour (links, amounts): the primary blue, deepened where the light
    // palette's own would be too faint to read.
    readonly property color link: colors.link
    // Filled buttons.
    readonly property color action: colors.action
    readonly property color textOnAction: colors.onAction
    // The top bars: the brand blue in both palettes.
    readonly property color bar: colors.bar
    readonly property color barText: colors.onBar
    // Raised panels (cards, the form card): hairline border and drawn shadow.
    readonly property color panelBorder: colors.panelBorder
    readonly property color panelShadow: colors.panelShadow
    readonly property color badge: colors.badge
    // Message bars: success, failure (the red accent) and plain.
    readonly property color success: colors.success
    readonly property color textOnSuccess: colors.onSuccess
    readonly property color failure: colors.failure
    readonly property color textOnFailure: colors.onFailure
    readonly property color notice: colors.notice
    readonly property color textOnNotice: colors.onNotice
    readonly property color focusRing: colors.focusRing
    readonly property color tipIcon: colors.tipIcon
    // The onboarding page's dots and its "Get Started" button.
    readonly property color indicator: colors.indicator
    readonly property color textOnIndicator: colors.onIndicator
    readonly property color indicatorIdle: colors.indicatorIdle
    readonly property color disabledFill: colors.disabledFill
    readonly property color scrim: colors.scrim
    // Outlines of fields and tiles at rest.
    readonly property color restingOutline: alpha(colors.outline, 0.5)

    // A role at another opacity (hover and press tints, resting outlines).
    function alpha(color, a) {
        return Qt.rgba(color.r, color.g, color.b, a)
    }

    // Fixed accents of the lessee screens, the same in both palettes.
    readonly property color accentRed: "#FF5252"
    readonly property color figureGreen: "#4CAF50"
    readonly property color figureOrange: "#FF9800"
    readonly property color figureRed: "#F44336"
    readonly property color statTitle: "#757575"
    // Text of what cannot be chosen (days outside a picker's limits).
    readonly property color disabledText: Qt.rgba(colors.onSurface.r, colors.onSurface.g,
                                                  colors.onSurface.b, 0.38)

    // Fixed tones the account screens name, the same in both palettes: the profile avatar (blue
    // accent), the profile rows' icons (blue grey) and the logout button (red, white text).
    readonly property color avatar: "#448AFF"
    readonly property color rowIcon: "#607D8B"
    readonly property color destructive: "#F44336"
    readonly property color textOnDestructive: "#FFFFFF"
}
