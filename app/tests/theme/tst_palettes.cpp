/*
 * Checks the light and dark palettes and the blend between them. The role list macro drives the
 * checks that must reach every role, so a new role is covered without touching them. The contrast
 * tests are table-driven instead: each _data() function lists pairs of role names for both
 * palettes, role() looks the colours up through the meta-object, and contrast() compares them with
 * the minimum ratio.
 */
#include "theme/color_scheme.h"
#include "theme/dark_theme.h"
#include "theme/light_theme.h"
#include "theme/palette_blend.h"

#include <QTest>
#include <cmath>

// The two palettes and the blend between them, role by role.
class PalettesTest : public QObject
{
    Q_OBJECT

    // WCAG 2 relative luminance and contrast ratio.
    static double luminance(const QColor& c)
    {
        // Undoes the sRGB encoding of one channel in the range 0 to 1: linear near black, a power
        // curve above. The weights below add up to 1, so black has luminance 0 and white 1.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    }
    static double contrast(const QColor& a, const QColor& b)
    {
        const double la = luminance(a), lb = luminance(b);
        // The lighter colour goes on top, so the order of the arguments doesn't matter. The result
        // runs from 1 for equal luminances to 21 for white and black: (1 + 0.05) / (0 + 0.05).
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    static QColor role(const ColorScheme& scheme, const QString& name)
    {
        const QMetaObject& meta = ColorScheme::staticMetaObject;
        const int index = meta.indexOfProperty(name.toLatin1().constData());
        // A name that isn't a property gives an invalid colour, which callers can test for.
        return index < 0 ? QColor() : meta.property(index).readOnGadget(&scheme).value<QColor>();
    }
    static bool between(int value, int a, int b)
    {
        // Both ends are excluded, so a value that has stayed at either palette's own fails, and so
        // do equal ends.
        return value > std::min(a, b) && value < std::max(a, b);
    }

private slots:
    void everyRoleIsSetInBothPalettes()
    {
        for (const ColorScheme* scheme : {&lightMode(), &darkMode()}) {
// A role that a palette never sets keeps QColor's default, which is invalid. The # turns the role
// into text, so the failure names it.
#define DOMIVO_CHECK(role) QVERIFY2(scheme->role.isValid(), #role);
            DOMIVO_COLOR_ROLES(DOMIVO_CHECK)
#undef DOMIVO_CHECK
        }
    }

    void blendEndsExactlyAndMixesEveryRole()
    {
        // The comparison takes in the dark flag as well as the roles, so at 0 and 1 the blend must
        // return the palettes exactly.
        QCOMPARE(PaletteBlend::mix(lightMode(), darkMode(), 0.0), lightMode());
        QCOMPARE(PaletteBlend::mix(lightMode(), darkMode(), 1.0), darkMode());
        const ColorScheme half = PaletteBlend::mix(lightMode(), darkMode(), 0.5);
        // Half way, each channel of each role is the mean of its two ends (to rounding).
#define DOMIVO_CHECK(role)                                                                         \
    {                                                                                              \
        const QColor a = lightMode().role, b = darkMode().role, m = half.role;                     \
        QVERIFY2(std::abs(2 * m.red() - a.red() - b.red()) <= 1 &&                                 \
                     std::abs(2 * m.green() - a.green() - b.green()) <= 1 &&                       \
                     std::abs(2 * m.blue() - a.blue() - b.blue()) <= 1 &&                          \
                     std::abs(2 * m.alpha() - a.alpha() - b.alpha()) <= 1,                         \
                 #role);                                                                           \
    }
        // Doubling avoids fractions: for ends 10 and 13 the mean is 11.5, and a blended 11 or 12
        // gives 22 - 23 or 24 - 23, both within 1. A blend that skips a role fails wherever its
        // ends differ by more than 1.
        DOMIVO_COLOR_ROLES(DOMIVO_CHECK)
#undef DOMIVO_CHECK
        QCOMPARE(half.dark, false); // the style's brightness flips when the blend ends
    }

    void midBlendKeepsTheBarBlueAndBlendsTheRest()
    {
        const ColorScheme half = PaletteBlend::mix(lightMode(), darkMode(), 0.5);
        // These three are set alike for both palettes in setSharedRoles(), so blending must leave
        // them unchanged. The values are repeated here and have to follow a change made there.
        QCOMPARE(half.bar.rgba(), 0xFF1E88E5u);
        QCOMPARE(half.onBar.rgba(), 0xFFFFFFFFu);
        QCOMPARE(half.failure.rgba(), 0xFFFF5252u);
        // Roles that differ between the palettes are between their ends, not at either.
        QVERIFY(between(half.badge.red(), lightMode().badge.red(), darkMode().badge.red()));
        // The shadow is compared by alpha, which shows that transparency is blended too.
        QVERIFY(between(half.panelShadow.alpha(), lightMode().panelShadow.alpha(),
                        darkMode().panelShadow.alpha()));
        QVERIFY(between(half.notice.red(), lightMode().notice.red(), darkMode().notice.red()));
    }

    void textIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        const QList<std::pair<const char*, const char*>> pairs{
            {"onSurface", "surfaceContainerHigh"},
            {"onSurfaceVariant", "surfaceContainerHigh"},
            {"onBackground", "background"},
            {"link", "surfaceContainerHigh"}, // links and amounts on cards
            {"link", "background"},           // the onboarding page's Skip and Next
            {"muted", "surfaceContainerHigh"},
            {"muted", "background"},
            {"onAction", "action"},
            {"onSuccess", "success"},
            {"onFailure", "failure"},
            {"onNotice", "notice"},
            {"onIndicator", "indicator"},
            {"onSurface", "badge"},
        };
        // Each pair is tested in both palettes, so the 13 pairs make 26 rows, with names such as
        // "dark: link on background".
        for (const bool dark : {false, true})
            for (const auto& [text, background] : pairs)
                QTest::addRow("%s: %s on %s", dark ? "dark" : "light", text, background)
                    << dark << QString::fromLatin1(text) << QString::fromLatin1(background);
    }
    void textIsReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QString, background);
        const ColorScheme& scheme = dark ? darkMode() : lightMode();
        const QColor fg = role(scheme, text), bg = role(scheme, background);
        // A misspelt role name must fail here: an invalid colour still reads as black, and black
        // could pass the contrast check on a light background.
        QVERIFY(fg.isValid() && bg.isValid());
        const double ratio = contrast(fg, bg);
        // 4.5:1 is the WCAG AA minimum for text of normal size. On failure the message shows the
        // measured ratio to two decimals.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    // Shapes that carry meaning without text (a switch that is off: its outline and knob) need
    // 3:1 against what is around them.
    void controlOutlinesStandOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("background");
        const QList<std::pair<const char*, const char*>> pairs{
            {"outline", "background"},           // the settings page's switches
            {"outline", "surfaceContainerHigh"}, // a switch on a card
        };
        // The two pairs in two palettes make four rows.
        for (const bool dark : {false, true})
            for (const auto& [shape, background] : pairs)
                QTest::addRow("%s: %s on %s", dark ? "dark" : "light", shape, background)
                    << dark << QString::fromLatin1(shape) << QString::fromLatin1(background);
    }
    void controlOutlinesStandOut()
    {
        QFETCH(bool, dark);
        QFETCH(QString, shape);
        QFETCH(QString, background);
        const ColorScheme& scheme = dark ? darkMode() : lightMode();
        const double ratio = contrast(role(scheme, shape), role(scheme, background));
        // 3:1 is the WCAG minimum for the parts of a control needed to recognise it, lower than
        // the one for text.
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }
};

// Colours need no window or display, so the test runs on a plain core application.
QTEST_GUILESS_MAIN(PalettesTest)
#include "tst_palettes.moc"
