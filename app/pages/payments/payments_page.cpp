/*
 * Loads the payments of a lessee or a whole property into m_model, and serves the summary,
 * voiding, CSV export and receipts from those rows. attached() fills in the services that load()
 * needs, so it has to run before started(). A load reply passes through apply() into the model,
 * while a void reply replaces one row or, if unreadable, triggers a new load. m_loadNumber singles
 * out the latest load, m_voiding holds back a second void, and m_changed carries the outcome to
 * close().
 */
#include "payments_page.h"

#include "export/csv_export.h"
#include "export/payment_table.h"
#include "export/receipt.h"
#include "export/receipt_export.h"
#include "models/money.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPayments, "domivo.pages.payments")

PaymentsPageState::PaymentsPageState(QObject* parent)
    : PageState(parent)
{}

void PaymentsPageState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_messageBar = app.messageBar();
    m_navigator = app.navigator();
    m_clock = app.clock();
    // The payments as this page holds them: exporting asks the server nothing.
    CsvExport::Source source;
    // Evaluated when the export asks, so it follows a property or lessee set after this point.
    source.propertyName = [this] { return perLessee() ? title() : m_property.propertyName; };
    source.table = [this](const CsvExport::Range& range) {
        // Reads the model at the time of export, so a payment voided since loading goes out as its
        // replaced row.
        const std::vector<Payment>& shown = m_model.payments();
        QList<csv::Row> rows =
            paymenttable::rows(QList<Payment>(shown.cbegin(), shown.cend()), range);
        const auto records = static_cast<int>(rows.size()) - 1; // less the header
        return CsvExport::Table{std::move(rows), records};
    };
    source.fileStem = QStringLiteral("domivo-payments");
    source.recordNoun = QStringLiteral("payment");
    source.ranged = true;
    // The service pointers are copied here, so the assignments at the top of this function must
    // come first.
    m_export = new CsvExport({m_api, m_auth, m_messageBar, m_clock}, std::move(source), this);
    m_receiptExport = new ReceiptExport(
        [this] {
            // chooseReceipt() sets the row beforehand. Until then it is -1, at() returns null and
            // the suggested name is empty.
            const Payment* payment = m_model.at(m_receiptRow);
            return payment ? receipt::suggestedFileName(*payment) : QString();
        },
        [this](const QString& path) { saveReceipt(m_receiptRow, path); }, this);
}

void PaymentsPageState::started()
{
    load();
}

void PaymentsPageState::setPropertyRecord(const Property& property)
{
    // Setting an equal record is silent. A different one updates the title but does not load; that
    // is left to started() or an explicit load().
    if (property == m_property)
        return;
    m_property = property;
    emit argumentsChanged();
}

void PaymentsPageState::setLesseeRecord(const Lessee& lessee)
{
    // Whether this record has an id decides perLessee(), and with it the title and which request
    // load() sends.
    if (lessee == m_lessee)
        return;
    m_lessee = lessee;
    emit argumentsChanged();
}

QString PaymentsPageState::title() const
{
    return perLessee() ? m_lessee.name : m_property.propertyName;
}

QString PaymentsPageState::currencyCode() const
{
    return m_auth ? m_auth->currencyCode() : QString();
}

QString PaymentsPageState::summary() const
{
    // Stays empty until a load has succeeded, so an unloaded page does not claim zero payments.
    if (!m_status.loaded())
        return {};
    qint64 received = 0;
    int counted = 0;
    for (const Payment& p : m_model.payments()) {
        // One live payment of 650000 minor units and one voided payment of 200000 give a count of
        // 1 and a sum of 650000.
        if (p.voided)
            continue;
        ++counted;
        received += p.amountMinor;
    }
    // The last two texts go in through one arg() call, so a percent sign inside one of them cannot
    // be taken for a placeholder.
    return QStringLiteral("%1 %2, %3 received")
        .arg(counted)
        .arg(counted == 1 ? QStringLiteral("payment") : QStringLiteral("payments"),
             money::formatMinor(received, currencyCode()));
}

void PaymentsPageState::load()
{
    // Each load keeps its own number. If load 2 starts while load 1 is pending, the reply to 1
    // finds m_loadNumber at 2 and is dropped, whichever arrives first.
    const int load = ++m_loadNumber;
    m_status.started();
    const Json request = perLessee() ? requests::getLesseePayments(m_lessee.lesseeId)
                                     : requests::getPropertyPayments(m_property.id);
    m_api->postTyped(
        QLatin1String(endpoints::payments), request, this,
        [this, load](ApiService::Transport transport, const Json& reply) {
            if (load != m_loadNumber)
                return;
            QString error;
            std::optional<QList<Payment>> list;
            if (ApiService::isSuccess(reply)) {
                // A reply without the key is passed on as a null Json, which leaves it to
                // paymentsFromList to accept or refuse it.
                list = paymentsFromList(
                    reply.contains(keys::payments) ? reply[keys::payments] : Json(), &error);
                if (!list) {
                    qCCritical(lcPayments).noquote() << "payments reply not usable:" << error;
                    // A successful answer that cannot be read still counts as a failed load.
                    // apply() is then skipped, so rows from an earlier load stay in the model.
                    m_status.failed(QLatin1String(LoadStatus::kUnreadable), m_clock->now());
                }
            } else {
                m_status.failed(LoadStatus::reasonOf(transport, reply), m_clock->now());
            }
            if (list) {
                // The rows go in before the status turns to succeeded, so anything reacting to the
                // status finds them in place.
                apply(std::move(*list));
                m_status.succeeded(m_clock->now());
            }
            // m_loading starts out true and load() does not raise it again, so this runs for the
            // first accepted reply, good or bad. Later loads show only through m_status.
            if (m_loading) {
                m_loading = false;
                emit loadingChanged();
            }
            // Comes after both the rows and the status are settled, since summary() reads the two.
            emit summaryChanged();
        });
}

void PaymentsPageState::apply(QList<Payment>&& list)
{
    // Moves the payments out of the list one by one, so the caller's list must not be read
    // afterwards.
    std::vector<Payment> rows(std::make_move_iterator(list.begin()),
                              std::make_move_iterator(list.end()));
    QHash<qint64, unsigned> anchors;
    // The key is taken from the first row, as the request asked for one lessee's payments. For a
    // whole property the map stays empty and the model falls back on each payment's earlier
    // renewal date.
    if (perLessee() && m_lessee.anchorDay && !rows.empty())
        anchors.insert(rows.front().lesseeId, *m_lessee.anchorDay);
    m_model.setPayments(std::move(rows), rentledger::termsOf(m_property), currencyCode(),
                        std::move(anchors));
}

void PaymentsPageState::clearVoidError()
{
    if (m_voidError.isEmpty())
        return;
    m_voidError.clear();
    emit voidChanged();
}

void PaymentsPageState::voidPayment(int row, const QString& reason)
{
    const Payment* payment = m_model.at(row);
    // A row out of range, a void still under way or a payment already voided ends the call without
    // a message.
    if (!payment || m_voiding || payment->voided)
        return;
    if (reason.trimmed().isEmpty()) {
        m_voidError = QLatin1String(kReasonRequired);
        emit voidChanged();
        return;
    }
    // Raised before the request goes out, so a second click meets the check above.
    m_voiding = true;
    m_voidError.clear();
    emit voidChanged();
    // The id is read now and the callback captures only this. The payment pointer could dangle by
    // the time the reply comes if a load replaced the rows meanwhile.
    m_api->postTyped(QLatin1String(endpoints::payments),
                     requests::voidPayment(payment->id, reason.trimmed(), m_clock->now().date()),
                     this, [this](ApiService::Transport, const Json& reply) {
                         m_voiding = false;
                         if (!ApiService::isSuccess(reply)) {
                             m_voidError = ApiService::message(reply).value_or(
                                 QStringLiteral("The payment was not voided."));
                             emit voidChanged();
                             return;
                         }
                         // Set before the reply is parsed: the server has voided the payment even
                         // if the returned record cannot be read, and the page below has to know.
                         m_changed = true;
                         QString error;
                         const auto changed = reply.contains(keys::payment)
                                                  ? Payment::fromMap(reply[keys::payment], &error)
                                                  : std::nullopt;
                         if (changed) {
                             m_model.replace(*changed);
                         } else {
                             qCWarning(lcPayments).noquote() << "void reply not usable:" << error;
                             // The void went through but its new row is unknown, so the whole list
                             // is fetched again.
                             load();
                         }
                         emit voidChanged();
                         // After a replaced row the total already leaves out the voided amount.
                         // After the fallback load it is announced again when that reply arrives.
                         emit summaryChanged();
                         emit voided();
                         // The server says whether the renewal date went back, or why it stayed.
                         m_messageBar->show(
                             ApiService::message(reply).value_or(QStringLiteral("Payment voided.")),
                             MessageBar::Kind::Success);
                     });
}

QString PaymentsPageState::suggestedReceiptPath(int row) const
{
    const Payment* payment = m_model.at(row);
    return payment ? receipt::suggestedPath(*payment) : QString();
}

bool PaymentsPageState::saveReceipt(int row, const QString& path)
{
    const Payment* payment = m_model.at(row);
    if (!payment)
        return false;
    // A file: URL from a file dialog, or a path as typed.
    const QUrl url(path);
    const QString file = url.isLocalFile() ? url.toLocalFile() : path;
    if (file.isEmpty()) {
        m_messageBar->show(QStringLiteral("The receipt was not saved: only a file on this "
                                          "computer can be chosen"),
                           MessageBar::Kind::Failure);
        return false;
    }
    QString landlord;
    // With nobody signed in the landlord's name stays empty and the receipt is still written.
    if (m_auth && m_auth->user())
        landlord = m_auth->user()->name;
    // The arrears come from the model function behind the row's balance, so receipt and list rest
    // on the same figure.
    const receipt::Content content =
        receipt::contentFor(*payment, m_lessee.name, m_lessee.unitInfo, m_property, landlord,
                            currencyCode(), m_model.arrearsAfter(*payment));
    QString error;
    if (!receipt::writePdf(content, file, &error)) {
        m_messageBar->show(QStringLiteral("The receipt was not saved: %1").arg(error),
                           MessageBar::Kind::Failure);
        return false;
    }
    m_messageBar->show(QStringLiteral("Receipt saved to %1").arg(file), MessageBar::Kind::Success);
    return true;
}

void PaymentsPageState::close()
{
    // m_changed is not lowered again once a void succeeds, so a later failed void does not hide
    // the earlier one.
    m_navigator->pop(m_changed);
}
