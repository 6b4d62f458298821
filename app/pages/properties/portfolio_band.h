#pragma once

#include "models/portfolio.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ApiService;
class AppServices;
class AuthService;
class Clock;
class Navigator;

// The home page's summary of the whole portfolio on the local day: counts, this month's
// collections against what falls due, arrears by age and credit held. It never holds the page
// up: it draws when its answer comes, and a failure is one small line with a Retry. A server
// that does not know the action gets no band at all (and no way to the attention list).
class PortfolioBandState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // False once the server said it does not know the summary: the band and its links hide.
    Q_PROPERTY(bool supported READ supported NOTIFY changed)
    // A summary has arrived; its texts below are real.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The latest load failed ("Could not load the summary" and Retry).
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString propertiesText READ propertiesText NOTIFY changed)
    Q_PROPERTY(QString lesseesText READ lesseesText NOTIFY changed)
    Q_PROPERTY(QString overdueText READ overdueText NOTIFY changed)
    Q_PROPERTY(QString dueSoonText READ dueSoonText NOTIFY changed)
    Q_PROPERTY(bool hasOverdue READ hasOverdue NOTIFY changed)
    Q_PROPERTY(bool hasDueSoon READ hasDueSoon NOTIFY changed)
    // "$4,200.00"; "of $5,000.00 · 84%" (no rate when nothing is expected this month).
    Q_PROPERTY(QString collectedText READ collectedText NOTIFY changed)
    Q_PROPERTY(QString expectedText READ expectedText NOTIFY changed)
    // The rate for the bar under it, 0 to 1 (capped); -1 when nothing is expected.
    Q_PROPERTY(double collectionRatio READ collectionRatio NOTIFY changed)
    Q_PROPERTY(QString arrearsText READ arrearsText NOTIFY changed)
    Q_PROPERTY(bool hasArrears READ hasArrears NOTIFY changed)
    // "1–30 days $600.00", "31–60 days $0.00", "Over 60 days $1,200.00"; empty without arrears.
    Q_PROPERTY(QStringList arrearsAgeTexts READ arrearsAgeTexts NOTIFY changed)
    // The same as one text for a screen reader: "₦1,000.00 1 to 30 days, ..."
    Q_PROPERTY(QString arrearsAgeSpoken READ arrearsAgeSpoken NOTIFY changed)
    // The three amounts alone, for the figure's own short labels; empty without arrears.
    Q_PROPERTY(QStringList arrearsAgeAmounts READ arrearsAgeAmounts NOTIFY changed)
    Q_PROPERTY(QString creditText READ creditText NOTIFY changed)

public:
    explicit PortfolioBandState(QObject* parent = nullptr);

    // Takes the services; QML does this itself, tests call it.
    void attach(AppServices& app);

    [[nodiscard]] bool supported() const { return m_supported; }
    [[nodiscard]] bool loaded() const { return m_summary.has_value(); }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<PortfolioSummary>& summary() const { return m_summary; }
    [[nodiscard]] QString propertiesText() const;
    [[nodiscard]] QString lesseesText() const;
    [[nodiscard]] QString overdueText() const;
    [[nodiscard]] QString dueSoonText() const;
    [[nodiscard]] bool hasOverdue() const { return m_summary && m_summary->overdue > 0; }
    [[nodiscard]] bool hasDueSoon() const { return m_summary && m_summary->dueSoon > 0; }
    [[nodiscard]] QString collectedText() const;
    [[nodiscard]] QString expectedText() const;
    [[nodiscard]] double collectionRatio() const;
    [[nodiscard]] QString arrearsText() const;
    [[nodiscard]] bool hasArrears() const { return m_summary && m_summary->arrearsMinor > 0; }
    [[nodiscard]] QStringList arrearsAgeTexts() const;
    [[nodiscard]] QString arrearsAgeSpoken() const { return arrearsAgeTexts().join(u", "); }
    [[nodiscard]] QStringList arrearsAgeAmounts() const;
    [[nodiscard]] QString creditText() const;

    // Asks for the summary again; the newest request's answer is the one shown.
    Q_INVOKABLE void reload();
    // The lessees who need attention, across every property. `closed` follows when that page
    // closes (payments may have been recorded there).
    Q_INVOKABLE void openAttention();

signals:
    void changed();
    void attentionClosed();

protected:
    void classBegin() override;
    void componentComplete() override {}

private:
    [[nodiscard]] QString amount(qint64 minor) const;

    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    const Clock* m_clock = nullptr;
    std::optional<PortfolioSummary> m_summary;
    bool m_supported = true;
    bool m_failed = false;
    bool m_busy = false;
    int m_loadNumber = 0;
};
