/*
 * Holds the state of the introduction: its fixed texts and pictures, the index the view has
 * reached, and the step on to the login page, which needs the navigator that attached() stores
 * first.
 */
#include "onboarding_page.h"

#include "pages/app_services.h"
#include "pages/screens.h"
#include "services/navigator.h"

OnboardingPageState::OnboardingPageState(QObject* parent)
    : PageState(parent)
{}

void OnboardingPageState::attached(AppServices& app)
{
    m_navigator = app.navigator();
}

QVariantList OnboardingPageState::pages()
{
    auto page = [](const char* image, const char* title, const char* text) {
        return QVariantMap{{QStringLiteral("image"), QString::fromLatin1(image)},
                           {QStringLiteral("title"), QString::fromLatin1(title)},
                           {QStringLiteral("text"), QString::fromLatin1(text)}};
    };
    return {
        page("assets/track.png", "Track Properties",
             "Easily register and manage all your properties in one place."),
        page("assets/manage.png", "Manage Leases",
             "Keep track of tenants, lease agreements, and payments."),
        page("assets/organized.png", "Stay Organized",
             "Never miss renewal dates or important deadlines again."),
    };
}

void OnboardingPageState::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    // The last of the three entries in pages() has index 2, so this number must change with that
    // list. Both members are set before the signal because isLastPage shares it.
    m_isLastPage = index == 2;
    emit currentIndexChanged();
}

void OnboardingPageState::goToHome()
{
    m_navigator->push(QLatin1String(screens::LoginPage), {}, nullptr, {});
}
