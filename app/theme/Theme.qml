pragma Singleton
import QtQuick
import Domivo

// The colours every screen draws with, by role. They follow the blended palette, so a theme
// switch fades every visible colour over 200 ms.
QtObject {
    readonly property var colors: App.palette.colors
    readonly property bool dark: App.theme.isDark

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
    readonly property color background: colors.background
    readonly property color textOnBackground: colors.onBackground
    // Cards: white on the grey light background, a raised tone on the dark one.
    readonly property color card: colors.surfaceContainerHigh
    // Secondary text ("grey" in the screens).
    readonly property color muted: Qt.tint(colors.onSurfaceVariant, Qt.rgba(0.5, 0.5, 0.5, 0.45))
    // The top bars: the brand blue, a deeper tone of it in the dark palette.
    readonly property color bar: colors.dark ? colors.primaryContainer : colors.primary
    readonly property color barText: "#FFFFFF"

    // Fixed accents of the lessee screens, the same in both palettes.
    readonly property color accentRed: "#FF5252"
    readonly property color figureGreen: "#4CAF50"
    readonly property color figureOrange: "#FF9800"
    readonly property color figureRed: "#F44336"
    readonly property color statTitle: "#757575"
    // Text of what cannot be chosen (days outside a picker's limits).
    readonly property color disabledText: Qt.rgba(colors.onSurface.r, colors.onSurface.g,
                                                  colors.onSurface.b, 0.38)
    // Behind modal dialogs.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.5)

    // Fixed tones the account screens name, the same in both palettes: the profile avatar (blue
    // accent), the profile rows' icons (blue grey) and the logout button (red, white text).
    readonly property color avatar: "#448AFF"
    readonly property color rowIcon: "#607D8B"
    readonly property color destructive: "#F44336"
    readonly property color textOnDestructive: "#FFFFFF"
}
