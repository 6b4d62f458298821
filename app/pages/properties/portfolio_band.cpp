/*
 * Asks the server for one portfolio summary and turns it into the texts and bar ratio that QML
 * shows. The services arrive through classBegin() and attach(), and reload() does nothing until
 * they are there. A usable answer replaces m_summary; the text getters format it on demand and are
 * empty while there is none. One changed() signal serves all the properties, so a single emission
 * refreshes the band.
 */
#include "portfolio_band.h"

#include "models/money.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "pages/routes.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/auth_service.h"

#include <QLocale>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPortfolioBand, "domivo.pages.portfolio_band")

namespace {

QString count(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); // 1,234
}

} // namespace

PortfolioBandState::PortfolioBandState(QObject* parent)
    : QObject(parent)
{}

// The QML engine calls this before it evaluates the object's bindings, so the services are in
// place by the time QML calls reload().
void PortfolioBandState::classBegin()
{
    if (AppServices* app = AppServices::of(this))
        attach(*app);
    else
        qCCritical(lcPortfolioBand) << "the band was made by an engine without an app context";
}

void PortfolioBandState::attach(AppServices& app)
{
    // A second call stops here, which keeps userChanged connected once.
    if (m_api)
        return;
    m_api = app.api();
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_clock = app.clock();
    // The user's currency names the amounts when the summary names none.
    connect(m_auth, &AuthService::userChanged, this, &PortfolioBandState::changed);
}

void PortfolioBandState::reload()
{
    if (!m_api || !m_supported)
        return;
    // With loads 1 and 2 both out, m_loadNumber is 2, so answer 1 is dropped whichever comes
    // first.
    const int load = ++m_loadNumber;
    // An overlapping load finds m_busy already set and emits nothing; the flag falls with the
    // newest load's answer.
    if (!m_busy) {
        m_busy = true;
        emit changed();
    }
    m_api->postTyped(
        QLatin1String(endpoints::properties), requests::getPortfolioSummary(m_clock->now().date()),
        this, [this, load](ApiService::Transport transport, const Json& reply) {
            if (load != m_loadNumber)
                return; // a newer load is under way
            m_busy = false;
            // Tested ahead of the general failure, so a server without this action hides the band
            // instead of showing Retry. Clearing m_supported also makes later reload() calls
            // return at once.
            if (ApiService::isUnknownAction(transport, reply)) {
                qCInfo(lcPortfolioBand) << "the server keeps no portfolio summary; the band hides";
                m_supported = false;
                m_summary.reset();
                m_failed = false;
            } else if (!ApiService::isSuccess(reply)) {
                qCInfo(lcPortfolioBand).noquote()
                    << "summary failed:" << ApiService::message(reply).value_or(QString());
                // m_summary is left alone here, so the figures of an earlier load stay available
                // beside the failure.
                m_failed = true;
            } else {
                QString why;
                auto summary = PortfolioSummary::fromReply(reply, &why);
                if (summary) {
                    m_summary = std::move(summary);
                    m_failed = false;
                } else {
                    qCWarning(lcPortfolioBand).noquote() << "summary not usable:" << why;
                    m_failed = true;
                }
            }
            qCInfo(lcPortfolioBand) << "summary handled";
            emit changed();
        });
}

void PortfolioBandState::openAttention()
{
    if (!m_navigator)
        return;
    routes::openAttention(*m_navigator, this, [this](bool) {
        reload();
        emit attentionClosed();
    });
}

QString PortfolioBandState::amount(qint64 minor) const
{
    // The summary's own currency wins, then the signed-in user's; USD stands in until attach() has
    // supplied m_auth.
    const QString code = m_summary && !m_summary->currency.isEmpty()
                             ? m_summary->currency
                             : (m_auth ? m_auth->currencyCode() : QStringLiteral("USD"));
    return money::formatMinor(minor, code);
}

QString PortfolioBandState::propertiesText() const
{
    return m_summary ? count(m_summary->properties) : QString();
}

QString PortfolioBandState::lesseesText() const
{
    return m_summary ? count(m_summary->lessees) : QString();
}

QString PortfolioBandState::overdueText() const
{
    return m_summary ? count(m_summary->overdue) : QString();
}

QString PortfolioBandState::dueSoonText() const
{
    return m_summary ? count(m_summary->dueSoon) : QString();
}

QString PortfolioBandState::collectedText() const
{
    return m_summary ? amount(m_summary->collectedThisMonthMinor) : QString();
}

QString PortfolioBandState::expectedText() const
{
    if (!m_summary)
        return {};
    const QString of = QStringLiteral("of ") + amount(m_summary->expectedThisMonthMinor);
    const auto rate = m_summary->collectionRatePercent();
    return rate ? of + QStringLiteral(" · %1%").arg(*rate) : of;
}

double PortfolioBandState::collectionRatio() const
{
    // Returning here also keeps zero out of the division. Collected 420000 of 500000 gives 0.84;
    // 600000 of 500000 gives 1.2, capped at 1.0.
    if (!m_summary || m_summary->expectedThisMonthMinor <= 0)
        return -1;
    return std::min(1.0, double(m_summary->collectedThisMonthMinor) /
                             double(m_summary->expectedThisMonthMinor));
}

QString PortfolioBandState::arrearsText() const
{
    return m_summary ? amount(m_summary->arrearsMinor) : QString();
}

QStringList PortfolioBandState::arrearsAgeTexts() const
{
    if (!hasArrears())
        return {};
    // Indexed in step with arrearsByAgeMinor, so another age range there needs a label here at the
    // same position. The en dash is not ASCII, hence fromUtf8() below.
    static const char* const kAges[] = {"1–30 days", "31–60 days", "Over 60 days"};
    QStringList texts;
    for (size_t i = 0; i < m_summary->arrearsByAgeMinor.size(); ++i)
        texts << QString::fromUtf8(kAges[i]) + QLatin1Char(' ') +
                     amount(m_summary->arrearsByAgeMinor[i]);
    return texts;
}

QStringList PortfolioBandState::arrearsAgeAmounts() const
{
    if (!hasArrears())
        return {};
    QStringList amounts;
    for (const qint64 minor : m_summary->arrearsByAgeMinor)
        amounts << amount(minor);
    return amounts;
}

QString PortfolioBandState::creditText() const
{
    return m_summary ? amount(m_summary->creditMinor) : QString();
}
