/*
 * Keeps one property's lessees in memory and derives what the page shows from them: the visible
 * rows, the renewal chart, the counts and what is owed. A load replaces the list through
 * applyList, and a recorded payment patches one lessee through applyRecorded. Both end in redraw,
 * as search changes and chart selections do, so rows, chart and figures are worked out together.
 * Rows are indices into m_lessees, and m_searchText runs parallel to it, so the two must change in
 * step. The services arrive in attached, which has to run before anything that loads, redraws or
 * navigates.
 */
#include "property_detail_page.h"

#include "export/csv_export.h"
#include "import/import_preview_launcher.h"
#include "models/money.h"
#include "models/payment.h"
#include "models/property_vocabulary.h"
#include "models/rent_ledger.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "pages/lessees/lessee_details_dialog.h"
#include "pages/payments/record_payment.h"
#include "pages/routes.h"
#include "pages/screens.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/navigator.h"

#include <QLocale>
#include <QLoggingCategory>
#include <limits>

Q_LOGGING_CATEGORY(lcPropertyDetail, "domivo.pages.propertydetail")

namespace {

// U+FFFF is a Unicode noncharacter, so typed text does not contain it and a search cannot match
// across two fields. With name "Ann Lee" and unit "B2" the text is "ann lee", the separator, "b2",
// and the query "eeb" finds nothing.
constexpr QChar kSeparator(0xFFFF);

// Fields are lower-cased here once per lessee, so a search needs only a plain contains with a
// lower-cased query.
QString searchTextOf(const Lessee& l)
{
    QString text = l.name.toLower() + kSeparator + l.unitInfo.toLower();
    // Occupation and e-mail only when present.
    if (l.occupation)
        text += kSeparator + l.occupation->toLower();
    if (l.email)
        text += kSeparator + l.email->toLower();
    return text;
}

// The unfiltered selection: for a count of 3 it gives 0, 1, 2, and for 0 an empty vector.
std::vector<qsizetype> allRows(qsizetype count)
{
    std::vector<qsizetype> rows(static_cast<size_t>(count));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<qsizetype>(i);
    return rows;
}

} // namespace

PropertyDetailPageState::PropertyDetailPageState(QObject* parent)
    : PageState(parent)
{}

PropertyDetailPageState::~PropertyDetailPageState() = default;

void PropertyDetailPageState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_urls = app.urls();
    m_clock = app.clock();
    // The lessees as this page holds them: exporting asks the server nothing.
    m_export = new CsvExport(
        {m_api, m_auth, app.messageBar(), m_clock},
        CsvExport::Source{[this] {
                              return QList<PortfolioLoader::Entry>{{m_property, m_lessees}};
                          },
                          [this] { return m_property.propertyName; }},
        this);
    m_import = new ImportLauncher(
        {m_api, m_navigator, app.messageBar(), m_auth, app.imports()},
        [this] { return m_property; }, this);
    // An import that changed the lessees shows up here by asking the server for the list again.
    connect(m_import, &ImportLauncher::bookChanged, this, &PropertyDetailPageState::_loadLessees);
    // The last import it offers to undo is this property's, known once the record is given.
    connect(this, &PropertyDetailPageState::propertyChanged, m_import, &ImportLauncher::changed);
    // Amounts follow the currency of the signed-in user.
    connect(m_auth, &AuthService::userChanged, this, &PropertyDetailPageState::figuresChanged);
}

void PropertyDetailPageState::started()
{
    // The chart's months are there before the first list arrives.
    m_timeline.setTimeline(renewaltimeline::compute({}, m_clock->now()));
    _loadLessees();
}

// Setting an equal record does nothing, so bindings are not run again. A changed one emits both
// signals, because the renewal line and the revenue are announced by figuresChanged and the name
// and type by propertyChanged.
void PropertyDetailPageState::setPropertyRecord(const Property& property)
{
    if (property == m_property)
        return;
    m_property = property;
    emit propertyChanged();
    emit figuresChanged();
}

QString PropertyDetailPageState::typeSymbol() const
{
    return vocabulary::typeSymbol(m_property.propertyType);
}

// Empty until attached has supplied the auth service, so the text getters that use it can be read
// before then.
QString PropertyDetailPageState::currencyCode() const
{
    return m_auth ? m_auth->currencyCode() : QString();
}

QString PropertyDetailPageState::_formatCurrency(double amount) const
{
    return money::formatTwoDecimals(amount, currencyCode());
}

QString PropertyDetailPageState::renewalLine() const
{
    return m_property.renewalPeriod + QStringLiteral(" Renewal • ") +
           _formatCurrency(m_property.renewalAmount);
}

QString PropertyDetailPageState::revenueTitle() const
{
    return m_property.renewalPeriod + QStringLiteral(" Revenue");
}

// Assumes one renewal amount per lessee, whatever each has paid: 3 lessees at 1,500.00 give
// 4,500.00, and an empty list gives 0.
double PropertyDetailPageState::_calculateTotalRevenue() const
{
    return static_cast<double>(m_lessees.size()) * m_property.renewalAmount;
}

QString PropertyDetailPageState::revenueText() const
{
    return _formatCurrency(_calculateTotalRevenue());
}

void PropertyDetailPageState::_loadLessees()
{
    // Each call takes the next number and its callback keeps a copy. If load 1 answers after load
    // 2 has started, 1 no longer equals m_loadNumber and that answer is dropped.
    const int load = ++m_loadNumber;
    // A second load started during the first finds the flag already set, so loadingChanged is not
    // emitted again.
    if (!m_isRefreshing) {
        m_isRefreshing = true;
        emit loadingChanged();
    }
    m_status.started();
    m_api->postForLessees(
        requests::getLessees(m_property.id, m_clock->now().date()), this,
        [this, load](ApiService::ListReply<Lessee>&& answer) {
            // Returning before finishLoad matters too: the page stays busy until the newest load
            // has answered.
            if (load != m_loadNumber)
                return; // a newer load is under way: only its answer counts
            // Three outcomes: the request failed, it brought a list, or it succeeded without a
            // usable list. Only the second touches m_lessees; the other two leave the shown
            // lessees alone and record the failure in m_status.
            if (!answer.isSuccess()) {
                const QString reason = LoadStatus::reasonOf(answer.transport, answer.envelope);
                qCInfo(lcPropertyDetail).noquote()
                    << "loading lessees failed:"
                    << ApiService::message(answer.envelope).value_or(QStringLiteral("-"));
                m_status.failed(reason, m_clock->now());
            } else if (answer.records) {
                applyList(std::move(*answer.records));
                m_status.succeeded(m_clock->now());
            } else {
                qCCritical(lcPropertyDetail).noquote()
                    << "lessees reply not usable:" << answer.listError;
                m_status.failed(QLatin1String(LoadStatus::kUnreadable), m_clock->now());
            }
            finishLoad();
        });
}

// The search texts are rebuilt in list order before redraw, because matchingRows uses one index
// for both containers.
void PropertyDetailPageState::applyList(QList<Lessee>&& list)
{
    m_lessees = std::move(list);
    m_searchText.clear();
    m_searchText.reserve(static_cast<size_t>(m_lessees.size()));
    for (const Lessee& l : std::as_const(m_lessees))
        m_searchText.push_back(searchTextOf(l));
    // Every lessee shows until the search field changes again.
    redraw(allRows(m_lessees.size()));
}

// Ends the first load and later refreshes alike. m_isLoading starts true and is never set again,
// so it marks only the time before the first load has ended.
void PropertyDetailPageState::finishLoad()
{
    if (!m_isLoading && !m_isRefreshing)
        return;
    m_isLoading = false;
    m_isRefreshing = false;
    emit loadingChanged();
}

// Takes candidate rows, already narrowed by the search, and drops those outside the selected bar.
// The counts, chart and arrears are computed from m_lessees instead, so no filter changes them.
void PropertyDetailPageState::redraw(std::vector<qsizetype> rows)
{
    // One instant for every status, bar and figure of this redraw.
    const QDateTime clockNow = m_clock->now();
    // The chart is computed anew before passes() is asked below, so the rows are tested against
    // the current lessees and not the bars of the previous list.
    m_timeline.setTimeline(renewaltimeline::compute(m_lessees, clockNow));
    // The figures count every lessee: the chart's bars hold each exactly once, later ones are
    // never due soon.
    const auto& bars = m_timeline.timeline().bars;
    m_overdue = bars[renewaltimeline::overdueBar].overdue;
    m_dueSoon = 0;
    for (const renewaltimeline::Bar& bar : bars)
        m_dueSoon += bar.dueSoon;
    if (m_timeline.selectedIndex() >= 0)
        std::erase_if(rows, [this](qsizetype row) { return !m_timeline.passes(row); });
    // The ledger's figure: what every lessee owes today.
    const QDate today = clockNow.date();
    const auto terms = rentledger::termsOf(m_property);
    m_arrearsMinor = 0;
    m_anyLedger = false;
    for (const Lessee& l : std::as_const(m_lessees)) {
        const auto standing = rentledger::standingOn(l, terms, today);
        // A lessee whose standing is unknown adds nothing and does not count as having a ledger,
        // so m_anyLedger stays false when all are unknown.
        if (standing.kind == rentledger::Standing::Kind::Unknown)
            continue;
        m_anyLedger = true;
        // Amounts are summed in minor units. qAddOverflow returns true when the sum does not fit,
        // and the total then stays at the largest qint64 instead of wrapping to a negative figure,
        // which hasArrears would read as no arrears.
        if (standing.kind == rentledger::Standing::Kind::Owes &&
            qAddOverflow(m_arrearsMinor, qint64(standing.amount), &m_arrearsMinor))
            m_arrearsMinor = std::numeric_limits<qint64>::max();
    }
    m_model.setLedger(terms, currencyCode(), today);
    // UTC spares a zone lookup per lessee when the cards are drawn.
    m_model.setLessees(&m_lessees, std::move(rows), clockNow.toUTC());
    emit figuresChanged();
    // Emitted on each redraw, not just when the bar changes, because emptyTitle and emptyLine also
    // depend on the search and notify through this signal.
    emit timelineFilterChanged();
}

// The search is tested first, so with both a query and a selected bar the text speaks of the
// search. emptyLine uses the same order, which keeps title and line about the same cause.
QString PropertyDetailPageState::emptyTitle() const
{
    if (!m_searchQuery.isEmpty())
        return QStringLiteral("No results found");
    if (m_timeline.selectedIndex() >= 0)
        return m_timeline.emptyText();
    return QStringLiteral("No Lessees Added");
}

QString PropertyDetailPageState::emptyLine() const
{
    if (!m_searchQuery.isEmpty())
        return QStringLiteral("Try adjusting your search terms");
    if (m_timeline.selectedIndex() >= 0)
        return QStringLiteral("Choose another month on the chart, or show every lessee.");
    return QStringLiteral("Add your first lessee to start tracking");
}

// Expects a query that is already lower-cased, as _onSearchChanged stores it. Rows come back in
// list order, and an empty query selects them all.
std::vector<qsizetype> PropertyDetailPageState::matchingRows(const QString& query) const
{
    if (query.isEmpty())
        return allRows(m_lessees.size());
    std::vector<qsizetype> rows;
    rows.reserve(m_searchText.size());
    for (size_t i = 0; i < m_searchText.size(); ++i) {
        const auto index = static_cast<qsizetype>(i);
        // The phone as stored: not lower-cased.
        if (m_searchText[i].contains(query) || m_lessees.at(index).phone.contains(query))
            rows.push_back(index);
    }
    return rows;
}

void PropertyDetailPageState::selectTimelineBar(int index)
{
    m_timeline.toggle(index);
    // Starts again from the search matches, since redraw can only remove rows: choosing another
    // bar or releasing this one has to bring back rows the last selection hid.
    redraw(matchingRows(m_searchQuery));
}

void PropertyDetailPageState::clearTimelineFilter()
{
    if (m_timeline.selectedIndex() < 0)
        return;
    m_timeline.clearSelection();
    redraw(matchingRows(m_searchQuery));
}

void PropertyDetailPageState::_onSearchChanged(const QString& fieldText)
{
    const QString query = fieldText.toLower(); // not trimmed: blanks count
    if (query != m_searchQuery) {
        m_searchQuery = query;
        emit searchQueryChanged();
    }
    // Runs even when the query is unchanged. A reload shows all lessees but keeps m_searchQuery,
    // so the same text arriving again must still narrow the list.
    redraw(matchingRows(query));
}

// `row` is a position in the shown list, not in m_lessees, so the model resolves it. A row it does
// not have gives null and leaves the previous dialog state in place.
LesseeDetailsDialogState* PropertyDetailPageState::_showLesseeDetails(int row)
{
    const Lessee* lessee = m_model.at(row);
    if (!lessee)
        return nullptr;
    // deleteLater postpones the deletion to the event loop, so the old state is not destroyed in
    // the middle of this call.
    if (m_details)
        m_details->deleteLater();
    const QDateTime now = m_clock->now();
    m_details = new LesseeDetailsDialogState(
        *lessee, now.toUTC(), m_urls, {rentledger::termsOf(m_property), currencyCode(), now.date()},
        this);
    return m_details;
}

// Shared by the list row and the details dialog. The ledger test comes first, so a refusal keeps
// the previous dialog state, and the new one reports back through applyRecorded.
RecordPaymentState* PropertyDetailPageState::makeRecordPayment(const Lessee& lessee)
{
    if (!rentledger::hasLedger(lessee))
        return nullptr;
    if (m_recordPayment)
        m_recordPayment->deleteLater();
    m_recordPayment = new RecordPaymentState(lessee, m_property, {m_api, m_auth, m_clock}, this);
    connect(m_recordPayment, &RecordPaymentState::recorded, this,
            &PropertyDetailPageState::applyRecorded);
    return m_recordPayment;
}

RecordPaymentState* PropertyDetailPageState::recordPaymentFor(int row)
{
    const Lessee* lessee = m_model.at(row);
    return lessee ? makeRecordPayment(*lessee) : nullptr;
}

RecordPaymentState*
PropertyDetailPageState::recordPaymentFromDetails(LesseeDetailsDialogState* details)
{
    return details ? makeRecordPayment(details->lessee()) : nullptr;
}

void PropertyDetailPageState::applyRecorded(const Lessee& lessee, const Payment& payment)
{
    const QDate today = m_clock->now().date();
    // Year and month must both match today: on 15 March a payment dated 1 March is added, while
    // one dated 28 February, or in March of another year, leaves this month's figure alone.
    if (payment.paidOn.year() == today.year() && payment.paidOn.month() == today.month())
        m_collectedAdded += payment.amountMinor;
    if (lessee.lesseeId.is_null()) {
        // The answer did not say how the lessee now stands: ask the server.
        _loadLessees();
        return;
    }
    for (qsizetype i = 0; i < m_lessees.size(); ++i) {
        if (m_lessees.at(i).lesseeId != lessee.lesseeId)
            continue;
        m_lessees[i] = lessee;
        // The search text at the same index is renewed with the lessee, or a search would go on
        // matching the old fields.
        m_searchText[static_cast<size_t>(i)] = searchTextOf(lessee);
        break;
    }
    // An open details dialog holds its own lessee, so it is updated too, but only if it shows the
    // one who paid.
    if (m_details && m_details->lessee().lesseeId == lessee.lesseeId)
        m_details->setLessee(lessee);
    redraw(matchingRows(m_searchQuery));
}

void PropertyDetailPageState::openPayments(LesseeDetailsDialogState* details)
{
    if (!details)
        return;
    routes::openLesseePayments(*m_navigator, details->lessee(), m_property, this,
                               [this](bool) { reloadAfterPayments(); });
}

void PropertyDetailPageState::openPropertyPayments()
{
    routes::openPropertyPayments(*m_navigator, m_property, this,
                                 [this](bool) { reloadAfterPayments(); });
}

void PropertyDetailPageState::reloadAfterPayments()
{
    // A payment may have been voided there (the back control reports nothing): the lessees and
    // this month's collections are asked for again.
    _loadLessees();
    // Without a signed-in e-mail the property request is left out; the lessees have been asked for
    // by then.
    const auto email = m_auth->currentEmail();
    if (!email)
        return;
    m_api->postForProperties(requests::getProperties(email, m_clock->now().date()), this,
                             [this](ApiService::ListReply<Property>&& reply) {
                                 if (!reply.records)
                                     return; // the figures stay as they were
                                 for (const Property& p : std::as_const(*reply.records)) {
                                     if (p.id != m_property.id)
                                         continue;
                                     // Only the two ledger figures are taken over; the rest of the
                                     // record stays as it was given to the page.
                                     m_property.collectedThisMonthMinor = p.collectedThisMonthMinor;
                                     m_property.arrearsMinor = p.arrearsMinor;
                                     // The fresh total replaces the old base, so the local
                                     // addition goes back to zero or payments would count twice.
                                     // With 2,000.00 loaded and 500.00 added here, a new total of
                                     // 2,500.00 would otherwise show as 3,000.00.
                                     m_collectedAdded = 0;
                                     emit figuresChanged();
                                     return;
                                 }
                             });
}

bool PropertyDetailPageState::hasUnsavedInput() const
{
    return m_recordPayment && m_recordPayment->hasUnsavedInput();
}

// The collected figure counts by being present, not by its size: a month with 0 collected still
// means there is a ledger.
bool PropertyDetailPageState::hasLedger() const
{
    return m_anyLedger || m_property.arrearsMinor || m_property.collectedThisMonthMinor;
}

// The figure loaded with the property plus what was recorded on this page since. Without a loaded
// figure there is no base to add to, so the result is empty even if payments were recorded here.
std::optional<qint64> PropertyDetailPageState::collectedMinor() const
{
    if (!m_property.collectedThisMonthMinor)
        return std::nullopt;
    return *m_property.collectedThisMonthMinor + m_collectedAdded;
}

QString PropertyDetailPageState::collectedTitle() const
{
    // The clock is null until attached has run, and a binding may read the title before that, so
    // the system date stands in.
    const QDate today = m_clock ? m_clock->now().date() : QDate::currentDate();
    return QStringLiteral("Collected in ") +
           QLocale(QLocale::English, QLocale::UnitedStates).monthName(today.month());
}

QString PropertyDetailPageState::collectedText() const
{
    const auto collected = collectedMinor();
    // A dash means the figure is unknown; a known zero is formatted as an amount.
    return collected ? money::formatMinor(*collected, currencyCode()) : QStringLiteral("-");
}

QString PropertyDetailPageState::arrearsText() const
{
    return money::formatMinor(m_arrearsMinor, currencyCode());
}

// Reloads only when the form reports a save, unlike editLessee, which reloads however its page
// ends.
void PropertyDetailPageState::openAddLessee()
{
    routes::openAddLessee(*m_navigator, m_property, this, [this](bool saved) {
        if (saved)
            _loadLessees();
    });
}

void PropertyDetailPageState::editLessee(LesseeDetailsDialogState* details)
{
    if (!details)
        return;
    // Whatever the update page ends with, the list is loaded again.
    routes::openUpdateLessee(*m_navigator, details->lessee(), m_property, this,
                             [this](bool) { _loadLessees(); });
}
