/*
 * Turns a screen's name into the resource address of its QML view by a linear search of a fixed
 * table, so a name is found only if it has a row there.
 */
#include "screens.h"

#include <array>

namespace screens {
namespace {

struct Screen
{
    const char* name;
    const char* view; // relative to the module's root
};

constexpr std::array kScreens{
    Screen{StartGate, "pages/start/StartGate.qml"},
    Screen{OnboardingPage, "pages/start/OnboardingPage.qml"},
    Screen{LoginPage, "pages/auth/LoginPage.qml"},
    Screen{SignupPage, "pages/auth/SignupPage.qml"},
    Screen{AccountCreatedScreen, "pages/auth/AccountCreatedScreen.qml"},
    Screen{UpdateAccount, "pages/auth/UpdateAccount.qml"},
    Screen{HomePage, "pages/properties/HomePage.qml"},
    Screen{AddPropertyPage, "pages/properties/AddPropertyPage.qml"},
    Screen{PropertyDetailPage, "pages/properties/PropertyDetailPage.qml"},
    Screen{AddLesseePage, "pages/lessees/AddLesseePage.qml"},
    Screen{UpdateLessee, "pages/lessees/UpdateLessee.qml"},
    Screen{ProfilePage, "pages/account/ProfilePage.qml"},
    Screen{SettingsPage, "pages/account/SettingsPage.qml"},
};

} // namespace

QUrl url(const QString& name)
{
    // The match is exact and case-sensitive: "LoginPage" gives
    // qrc:/qt/qml/Domivo/pages/auth/LoginPage.qml, while "loginpage" matches no row and gets the
    // empty QUrl below.
    for (const Screen& screen : kScreens)
        if (name == QLatin1String(screen.name))
            return QUrl(QStringLiteral("qrc:/qt/qml/Domivo/") + QLatin1String(screen.view));
    return {};
}

} // namespace screens
