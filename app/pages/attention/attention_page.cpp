/*
 * Runs a paged list of lessees and the actions on its rows. A load starts in _load and sends its
 * request through fetchPage; the answer either fills the model or leaves a failure text, and the
 * model's fetcher then leads back through loadMore for the next page. Recording a payment first
 * reads the properties, once for the page's lifetime, then builds a form whose result is written
 * back into its row. Answers arrive later, so load numbers and lessee ids, not row numbers, tie
 * them to the present list. The services come from attached, which has to run before any load or
 * action.
 */
#include "attention_page.h"

#include "models/payment.h"
#include "models/rent_ledger.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "pages/lessees/lessee_details_dialog.h"
#include "pages/link_opener.h"
#include "pages/payments/record_payment.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"

#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(lcAttention, "domivo.pages.attention")

namespace {

// The id as JSON text, usable as a set key whatever its type. A number and a text stay apart: 7
// gives 7, while "7" keeps its quotes.
QString idText(const Json& lesseeId)
{
    return QString::fromStdString(lesseeId.dump());
}

// The mark of the page after this one: text, or absent / null on the last page.
bool readNextAfter(const Json& envelope, QString& out)
{
    const auto it = envelope.find(keys::nextAfter);
    if (it == envelope.end() || it->is_null()) {
        out.clear();
        return true;
    }
    // Any other type makes the whole page unusable. Taking it for an absent mark would end the
    // list early as though the last page had come.
    if (!it->is_string())
        return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

} // namespace

AttentionPageState::AttentionPageState(QObject* parent)
    : PageState(parent)
{
    // The closures capture this, and the model holding them is a member, so they go with the page.
    // The first one also refuses while a failure text stands: otherwise a view resting at the end
    // of the list could repeat a failing request over and over.
    m_model.setFetcher(
        [this] {
            return m_status.loaded() && hasMore() && !m_loadingMore && m_moreFailure.isEmpty();
        },
        [this] { loadMore(); });
}

AttentionPageState::~AttentionPageState() = default;

void AttentionPageState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_messageBar = app.messageBar();
    m_urls = app.urls();
    m_clock = app.clock();
    const auto followCurrency = [this] { m_model.setCurrencyCode(m_auth->currencyCode()); };
    // Called once by hand, since the signal tells only of later changes.
    followCurrency();
    connect(m_auth, &AuthService::userChanged, this, followCurrency);
}

void AttentionPageState::started()
{
    _load();
}

void AttentionPageState::_load()
{
    // Answers to earlier requests now carry an outdated number and are dropped on arrival. They
    // therefore never reset m_loadingMore, which is why it is cleared here.
    ++m_loadNumber;
    m_loadingMore = false;
    m_moreFailure.clear();
    m_listDay = m_clock->now().date();
    m_status.started();
    emit pagingChanged();
    fetchPage({});
}

void AttentionPageState::loadMore()
{
    // The failure text is not tested here, unlike in the model's fetcher, so that a Retry gets
    // through and clears it.
    if (!m_status.loaded() || !hasMore() || m_loadingMore)
        return;
    m_loadingMore = true;
    m_moreFailure.clear();
    emit pagingChanged();
    fetchPage(m_nextAfter);
}

void AttentionPageState::fetchPage(const QString& after)
{
    // Both values are captured with the request, because the members may have moved on when the
    // answer comes. An empty mark means the first page; loadMore never passes one, as hasMore
    // demands a mark.
    const int load = m_loadNumber;
    const bool first = after.isEmpty();
    m_api->postForAttentionList(
        requests::getAttentionList(m_listDay, kPageSize, after), this,
        [this, load, first](ApiService::ListReply<AttentionLessee>&& answer) {
            if (load != m_loadNumber)
                return; // a newer load is under way: its answers count
            const QDateTime now = m_clock->now();
            QString failure;
            QString nextAfter;
            // Tested before the general failure, so that an unknown action turns m_supported off
            // and gets its own wording.
            if (ApiService::isUnknownAction(answer.transport, answer.envelope)) {
                qCInfo(lcAttention) << "the server keeps no attention list";
                m_supported = false;
                failure = QStringLiteral("this server does not list who needs attention");
            } else if (!answer.isSuccess()) {
                failure = LoadStatus::reasonOf(answer.transport, answer.envelope);
            } else if (!answer.records || !readNextAfter(answer.envelope, nextAfter)) {
                qCCritical(lcAttention).noquote()
                    << "attention page not usable:"
                    << (answer.records ? QStringLiteral("next_after is not text")
                                       : answer.listError);
                failure = QLatin1String(LoadStatus::kUnreadable);
            }
            if (!failure.isEmpty()) {
                // A failed first page is reported through the load status. A failed later page
                // keeps the rows and m_nextAfter, so the next loadMore asks for the same page
                // again.
                if (first) {
                    m_status.failed(failure, now);
                } else {
                    m_loadingMore = false;
                    m_moreFailure = QStringLiteral("Could not load more: %1.").arg(failure);
                }
                emit pagingChanged();
                qCInfo(lcAttention) << "page handled";
                return;
            }

            QList<AttentionLessee> rows;
            rows.reserve(answer.records->size());
            // Cleared only now, not in _load: until a usable first page has come, the old rows
            // stay on screen and their ids with them.
            if (first)
                m_shownIds.clear();
            for (AttentionLessee& entry : *answer.records) {
                // Keyed pages can meet a lessee twice when it changed in between: once is enough.
                const QString id = idText(entry.lessee.lesseeId);
                // Entries with a null id cannot be told apart, so they are all kept. With real
                // ids, a page holding 4 and 5 followed by one holding 5 and 6 adds only 6.
                if (!entry.lessee.lesseeId.is_null() && m_shownIds.contains(id))
                    continue;
                m_shownIds.insert(id);
                rows.append(std::move(entry));
            }
            // The mark and the flag change before the model does. A view that hears of new rows
            // may ask for more at once, and must then find the new mark instead of the one just
            // used.
            m_nextAfter = nextAfter;
            m_loadingMore = false;
            if (first) {
                m_model.reset(std::move(rows));
                m_status.succeeded(now);
            } else {
                m_model.append(std::move(rows));
            }
            emit pagingChanged();
            qCInfo(lcAttention) << "page handled";
        });
}

// A linear search by id, needed because a reload can shift rows while an answer is on its way.
// Gives -1 when the lessee is not listed; callers hand that to m_model.at and test the pointer
// they get.
int AttentionPageState::rowOf(const Json& lesseeId) const
{
    const auto& entries = m_model.entries();
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i).lessee.lesseeId == lesseeId)
            return static_cast<int>(i);
    return -1;
}

void AttentionPageState::recordPayment(int row)
{
    // The row comes from the view and may no longer exist, and a lessee without a ledger cannot
    // take a payment.
    const AttentionLessee* entry = m_model.at(row);
    if (!entry || !rentledger::hasLedger(entry->lessee))
        return;
    if (m_propertiesLoaded)
        openPayment(entry->lessee.lesseeId);
    else
        loadProperties(entry->lessee.lesseeId);
}

void AttentionPageState::loadProperties(const Json& pendingLesseeId)
{
    // Stored before the check below, so a second click during the read replaces the lessee waiting
    // for it. Asking for A and then B opens one form, for B.
    m_pendingPayment = pendingLesseeId;
    if (m_propertiesLoading)
        return; // the answer on its way opens the dialog of the latest lessee asked for
    m_propertiesLoading = true;
    m_api->postForProperties(
        requests::getProperties(m_auth->currentEmail(), m_clock->now().date()), this,
        [this](ApiService::ListReply<Property>&& answer) {
            // Flag and pending lessee are reset before either way out. After a failure
            // m_propertiesLoaded is still false, so the next attempt reads the properties again.
            m_propertiesLoading = false;
            const Json pending = std::exchange(m_pendingPayment, Json());
            if (!answer.records) {
                // A successful answer without records means its list could not be read; otherwise
                // the reason comes from the transport or the envelope.
                const QString why = answer.isSuccess()
                                        ? QLatin1String(LoadStatus::kUnreadable)
                                        : LoadStatus::reasonOf(answer.transport, answer.envelope);
                m_messageBar->show(QStringLiteral("Could not open the payment: %1.").arg(why),
                                   MessageBar::Kind::Failure);
                return;
            }
            m_properties.clear();
            for (Property& p : *answer.records)
                m_properties.insert(p.id, std::move(p));
            m_propertiesLoaded = true;
            openPayment(pending);
        });
}

// Looks the entry up afresh by id, since the properties may have taken a while to arrive and the
// list can have changed in between.
void AttentionPageState::openPayment(const Json& lesseeId)
{
    const AttentionLessee* entry = m_model.at(rowOf(lesseeId));
    if (!entry)
        return; // the list was reloaded without it meanwhile
    const auto property = m_properties.constFind(entry->lessee.propertyId);
    if (property == m_properties.cend()) {
        m_messageBar->show(
            QStringLiteral("Could not open the payment: %1's property is no longer in your list.")
                .arg(entry->lessee.name),
            MessageBar::Kind::Failure);
        return;
    }
    // Deletion waits for the event loop, so a handler of the earlier form that is still running
    // can finish first.
    if (m_recordPayment)
        m_recordPayment->deleteLater();
    m_recordPayment =
        new RecordPaymentState(entry->lessee, *property, {m_api, m_auth, m_clock}, this);
    // Connected before the form is announced, so no recorded payment can slip past the list.
    connect(m_recordPayment, &RecordPaymentState::recorded, this,
            &AttentionPageState::applyRecorded);
    emit recordPaymentReady(m_recordPayment);
}

void AttentionPageState::applyRecorded(const Lessee& lessee, const Payment&)
{
    if (lessee.lesseeId.is_null()) {
        // The answer did not say how the lessee now stands: ask the server.
        _load();
        return;
    }
    const int row = rowOf(lessee.lesseeId);
    const AttentionLessee* entry = m_model.at(row);
    if (!entry)
        return;
    // A copy of the whole entry, so that what the answer does not carry keeps its value. The
    // fields kept beside the lessee are then derived again, or the row would show the old arrears
    // and days.
    AttentionLessee updated = *entry;
    updated.lessee = lessee;
    // An absent amount counts as nothing owed.
    updated.arrearsMinor = lessee.arrearsMinor.value_or(0);
    // Counted from today, which can be later than m_listDay when the page stays open past
    // midnight. The row keeps its position even if its urgency has changed; only a new load brings
    // a new order.
    updated.daysLeft =
        AttentionLessee::daysLeftOn(m_clock->now().date(), lessee.renewalDate.date());
    m_model.replace(row, updated);
}

void AttentionPageState::call(int row)
{
    const AttentionLessee* entry = m_model.at(row);
    // A phone of blanks only counts as none.
    if (!entry || entry->lessee.phone.trimmed().isEmpty())
        return;
    links::open(*m_urls, *m_messageBar,
                LesseeDetailsDialogState::telUrl(entry->lessee.phone.trimmed()));
}

void AttentionPageState::email(int row)
{
    const AttentionLessee* entry = m_model.at(row);
    if (!entry)
        return;
    // An absent address and a blank one both end up empty here, and nothing is opened.
    const QString address = entry->lessee.email.value_or(QString()).trimmed();
    if (address.isEmpty())
        return;
    links::open(*m_urls, *m_messageBar, mailtoUrl(address));
}

// For example, an address of a?b gives the path a%3Fb and no query.
QUrl AttentionPageState::mailtoUrl(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode: "?", "#" and "%" are the address's own characters, written encoded.
    url.setPath(address, QUrl::DecodedMode);
    return url;
}
