#pragma once

// Every screen's name, as Navigator and the router take it. The shell's screen table maps each to
// its QML view (see docs/adding-a-screen.md).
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
inline constexpr auto PaymentsPage = "PaymentsPage";
inline constexpr auto AttentionPage = "AttentionPage";
inline constexpr auto ProfilePage = "ProfilePage";
inline constexpr auto SettingsPage = "SettingsPage";
inline constexpr auto ImportPreviewPage = "ImportPreviewPage";

} // namespace screens
