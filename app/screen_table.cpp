/*
 * Resolves a screen name to the address of its QML view by scanning a fixed compile-time table,
 * row by row, and joining the matching row's relative path to the module's resource root.
 */
#include "screen_table.h"

#include "pages/screens.h"

#include <array>

namespace screentable {
namespace {

struct Screen
{
    // Compared as Latin-1 text, exactly and with case, so a name differing only in capitals finds
    // no row.
    const char* name;
    // No leading slash, since the root it is appended to already ends in one.
    const char* view; // relative to the module's root
};

// The array's length is deduced from the rows, so adding a screen needs no count changed; if two
// rows shared a name, the earlier would win.
constexpr std::array kScreens{
    Screen{screens::StartGate, "pages/start/StartGate.qml"},
    Screen{screens::OnboardingPage, "pages/start/OnboardingPage.qml"},
    Screen{screens::LoginPage, "pages/auth/LoginPage.qml"},
    Screen{screens::SignupPage, "pages/auth/SignupPage.qml"},
    Screen{screens::AccountCreatedScreen, "pages/auth/AccountCreatedScreen.qml"},
    Screen{screens::UpdateAccount, "pages/auth/UpdateAccount.qml"},
    Screen{screens::HomePage, "pages/properties/HomePage.qml"},
    Screen{screens::AddPropertyPage, "pages/properties/AddPropertyPage.qml"},
    Screen{screens::PropertyDetailPage, "pages/properties/PropertyDetailPage.qml"},
    Screen{screens::AddLesseePage, "pages/lessees/AddLesseePage.qml"},
    Screen{screens::UpdateLessee, "pages/lessees/UpdateLessee.qml"},
    Screen{screens::PaymentsPage, "pages/payments/PaymentsPage.qml"},
    Screen{screens::AttentionPage, "pages/attention/AttentionPage.qml"},
    Screen{screens::ProfilePage, "pages/account/ProfilePage.qml"},
    Screen{screens::SettingsPage, "pages/account/SettingsPage.qml"},
    Screen{screens::ImportPreviewPage, "import/ImportPreviewPage.qml"},
};

} // namespace

QUrl url(const QString& name)
{
    for (const Screen& screen : kScreens)
        if (name == QLatin1String(screen.name))
            return QUrl(QStringLiteral("qrc:/qt/qml/Domivo/") + QLatin1String(screen.view));
    return {};
}

} // namespace screentable
