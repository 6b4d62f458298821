#pragma once

#include <QString>
#include <QUrl>

// The registry of screens: every screen's name, as Navigator takes it, and its QML view inside
// the module. A new screen is one line here (see docs/adding-a-screen.md).
namespace screens {

inline constexpr auto StartGate = "StartGate";
inline constexpr auto OnboardingPage = "OnboardingPage";
inline constexpr auto LoginPage = "LoginPage";
inline constexpr auto SignupPage = "SignupPage";
inline constexpr auto AccountCreatedScreen = "AccountCreatedScreen";
inline constexpr auto UpdateAccount = "UpdateAccount";
inline constexpr auto HomePage = "HomePage";
inline constexpr auto AddPropertyPage = "AddPropertyPage";
inline constexpr auto PropertyDetailPage = "PropertyDetailPage";
inline constexpr auto AddLesseePage = "AddLesseePage";
inline constexpr auto UpdateLessee = "UpdateLessee";
inline constexpr auto ProfilePage = "ProfilePage";
inline constexpr auto SettingsPage = "SettingsPage";

// The view of a screen; empty for a name the program does not have.
[[nodiscard]] QUrl url(const QString& name);

} // namespace screens
