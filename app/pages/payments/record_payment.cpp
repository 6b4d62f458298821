/*
 * Holds the form that records one payment for a lessee: its fields, a live preview of the effect
 * on the renewal date, the checks, the request and the receipt. The constructor fills in a likely
 * amount, and edits that change a value mark the form as edited. save() runs validate() and posts,
 * then finish() either keeps the form open for another try or sets m_recorded, which blocks
 * further saves and opens up the outcome text and receipt. One request id, made in the
 * constructor, serves every attempt.
 */
#include "record_payment.h"

#include "export/receipt.h"
#include "export/receipt_export.h"
#include "models/money.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/auth_service.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcRecordPayment, "domivo.pages.recordpayment")

namespace {

// Before this day a payment cannot be dated (the lessee forms start there too).
const QDate kFirstDay(2000, 1, 1);

// Characters as the server counts them (code points, not UTF-16 units).
qsizetype characters(const QString& text)
{
    // A character outside the basic plane, such as an emoji, counts as 1 here but as 2 in
    // QString::size().
    return text.toUcs4().size();
}

QString amountFieldText(qint64 minor)
{
    return money::groupThousands(QString::fromStdString(ledger::minorToText(minor)));
}

} // namespace

// Members are initialised in the order of their declaration, not of this list. m_terms reads
// m_property, and m_paidOn calls today(), which reads m_services, so both sources must be declared
// ahead of their users.
RecordPaymentState::RecordPaymentState(Lessee lessee, Property property, Services services,
                                       QObject* parent)
    : QObject(parent)
    , m_lessee(std::move(lessee))
    , m_property(std::move(property))
    , m_services(services)
    , m_terms(rentledger::termsOf(m_property))
    , m_requestId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_paidOn(today())
    , m_method(Payment::methods().constFirst())
{
    // What is owed, else one period: the usual payment, ready to save.
    const auto standing = rentledger::standingOn(m_lessee, m_terms, today());
    // With 30000 minor units owed and a period of 650000, the field starts at 30000. Without
    // arrears or terms it stays empty. Writing m_amountText directly leaves m_edited alone, so the
    // prefilled amount does not count as an edit.
    if (standing.kind == rentledger::Standing::Kind::Owes)
        m_amountText = amountFieldText(standing.amount);
    else if (m_terms)
        m_amountText = amountFieldText(m_terms->periodMinor);
    // The prefilled amount bypasses amountEdited(), so its preview has to be worked out here.
    updatePreview();
    m_receiptExport = new ReceiptExport(
        [this] { return m_recorded ? receipt::suggestedFileName(m_payment) : QString(); },
        [this](const QString& path) { saveReceipt(path); }, this);
}

QDate RecordPaymentState::today() const
{
    // The prefill, the selectable days, the checks and the request all take the date from here, so
    // a supplied clock governs them together. Without one the system date is used.
    return m_services.clock ? m_services.clock->now().date() : QDate::currentDate();
}

QString RecordPaymentState::currencySymbol() const
{
    return money::currencySymbol(m_services.auth ? m_services.auth->currencyCode() : QString());
}

QString RecordPaymentState::standingText() const
{
    // Worked out from m_lessee on each call, so it shows the new standing once finish() has stored
    // the lessee the server returned.
    return rentledger::standingText(rentledger::standingOn(m_lessee, m_terms, today()),
                                    m_services.auth ? m_services.auth->currencyCode() : QString());
}

QString RecordPaymentState::standingKind() const
{
    return rentledger::kindName(rentledger::standingOn(m_lessee, m_terms, today()).kind);
}

QString RecordPaymentState::paidOnDay() const
{
    return m_paidOn.toString(Qt::ISODate);
}

QString RecordPaymentState::paidOnText() const
{
    return rentledger::dayText(m_paidOn);
}

QString RecordPaymentState::firstSelectableDay() const
{
    return kFirstDay.toString(Qt::ISODate);
}

QString RecordPaymentState::lastSelectableDay() const
{
    // A day ahead at most: the landlord's and the server's calendars may be a day apart.
    return today().addDays(1).toString(Qt::ISODate);
}

void RecordPaymentState::dismiss()
{
    m_dismissed = true;
}

void RecordPaymentState::setMethod(const QString& method)
{
    // m_method starts as the first known method and anything outside the list is ignored, so it is
    // at all times one of Payment::methods().
    if (method == m_method || !Payment::methods().contains(method))
        return;
    m_method = method;
    m_edited = true;
    emit inputChanged();
}

void RecordPaymentState::setReference(const QString& reference)
{
    if (reference == m_reference)
        return;
    // Kept exactly as typed, so the field does not shift under the user; save() trims the copy it
    // sends.
    m_reference = reference;
    m_edited = true;
    emit inputChanged();
}

void RecordPaymentState::setNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    m_edited = true;
    emit inputChanged();
}

QVariantMap RecordPaymentState::amountEdited(const QString& text, int cursorPosition)
{
    const money::FieldEdit edit = money::editAmountField(text, cursorPosition);
    // Compares the text the edit settled on, not the raw input, so a keystroke that settles on the
    // stored text does not mark the form as edited.
    if (edit.text != m_amountText) {
        m_amountText = edit.text;
        m_edited = true;
        // Refreshed before the signal, so whoever reads the preview in response gets the one for
        // the new amount.
        updatePreview();
        emit inputChanged();
    }
    // Returned even when nothing was stored, because the field may be showing raw input that
    // differs from the settled text.
    return {{QStringLiteral("text"), edit.text},
            {QStringLiteral("cursorPosition"), int(edit.caret)}};
}

void RecordPaymentState::choosePaidOnDay(const QString& isoDay)
{
    const QDate day = QDate::fromString(isoDay, Qt::ISODate);
    // ISO days are zero-padded from the year down, so comparing them as text follows the calendar:
    // "2026-09-30" sorts before "2026-10-01". If today is 10 March, the 11th is accepted and the
    // 12th is ignored. The preview is left as it is, since it does not depend on the day paid.
    if (!day.isValid() || day == m_paidOn || isoDay < firstSelectableDay() ||
        isoDay > lastSelectableDay())
        return;
    m_paidOn = day;
    m_edited = true;
    emit inputChanged();
}

void RecordPaymentState::updatePreview()
{
    // Cleared first, so every early return below leaves no preview instead of one for an earlier
    // amount.
    m_preview.clear();
    // The dereference of creditMinor further down has no check of its own and leans on this one.
    if (!rentledger::hasLedger(m_lessee))
        return;
    if (!m_terms) {
        m_preview = QStringLiteral("This property's rent is not set, so a payment cannot cover "
                                   "a period.");
        return;
    }
    const auto amount = money::readMinorField(m_amountText);
    // An unreadable or zero amount just has no preview; the reason is given by amountProblem()
    // when the user saves.
    if (!amount || *amount <= 0)
        return;
    const QDate renewal = m_lessee.renewalDate.date();
    if (!rentledger::isLedgerDay(renewal))
        return;
    try {
        // Starts from the current renewal date and the credit already held, so the preview covers
        // old credit and new amount together.
        const auto effect = ledger::applyPayment(
            rentledger::toLedgerDate(renewal), *m_lessee.creditMinor, *amount, m_terms->periodMinor,
            m_terms->period, rentledger::anchorDayOf(m_lessee));
        // Reached only if applyPayment did not throw, so m_preview is otherwise still empty when a
        // handler runs.
        m_preview = rentledger::paymentEffectText(
            renewal, effect, m_services.auth ? m_services.auth->currencyCode() : QString());
    } catch (const std::out_of_range&) {
        m_preview = QStringLiteral("This payment would move the renewal date past the year 9999.");
    } catch (const std::invalid_argument&) {
        // Arguments the checks above rule out; no preview rather than a wrong one.
    }
}

QString RecordPaymentState::amountProblem(const QString& fieldText)
{
    // An empty result means the amount is fine. Blank text is caught first, so it gets its own
    // message and not the one for malformed amounts.
    if (fieldText.trimmed().isEmpty())
        return QLatin1String(kAmountRequired);
    if (const auto minor = money::readMinorField(fieldText))
        return *minor > 0 ? QString() : QLatin1String(kAmountNotPositive);
    // Why it does not read: not an amount at all, too many decimals, or too large.
    QString text = fieldText;
    // Commas go before the point is looked up, because its index and the text's length are
    // subtracted from each other below.
    text.remove(u',');
    const qsizetype point = text.indexOf(u'.');
    // Needs digits with at most one point: ".5" passes, while ".", "-5" and "1.2.3" are refused.
    const bool shaped = !text.isEmpty() && text != u"." && text.count(u'.') <= 1 &&
                        std::all_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
    if (!shaped)
        return QLatin1String(kAmountInvalid);
    // "1,234.567" is by now "1234.567": length 8, point at index 4, so 8 - 4 - 1 = 3 decimals to
    // hold against the limit.
    if (point >= 0 && text.size() - point - 1 > ledger::kMinorDigits)
        return QLatin1String(kAmountDecimals);
    // Well formed and within the decimals, yet still not readable, which leaves the size as the
    // reason.
    return QLatin1String(kAmountTooLarge);
}

bool RecordPaymentState::validate()
{
    // All four errors are set afresh on each run, so corrected fields lose their message and
    // several problems show at once.
    m_amountError = amountProblem(m_amountText);
    m_dateError.clear();
    // Checks the day against today() at the time of saving, which may have moved on since the day
    // was picked.
    if (m_paidOn > today().addDays(1))
        m_dateError = QLatin1String(kDateAhead);
    else if (m_paidOn < kFirstDay)
        m_dateError = QLatin1String(kDateTooEarly);
    // A text of exactly the maximum length passes.
    m_referenceError = characters(m_reference) > kReferenceMax
                           ? QStringLiteral("At most %1 characters").arg(kReferenceMax)
                           : QString();
    m_noteError = characters(m_note) > kNoteMax
                      ? QStringLiteral("At most %1 characters").arg(kNoteMax)
                      : QString();
    emit errorsChanged();
    return m_amountError.isEmpty() && m_dateError.isEmpty() && m_referenceError.isEmpty() &&
           m_noteError.isEmpty();
}

void RecordPaymentState::save()
{
    // The two flags are tested before validate(), so a second click during a save, or after the
    // payment is recorded, does not touch the error texts either.
    if (m_saving || m_recorded || !validate())
        return;
    requests::NewPayment payment;
    payment.lesseeId = m_lessee.lesseeId;
    // validate() has just found this text to be an amount above zero, so the optional holds a
    // value.
    payment.amountMinor = *money::readMinorField(m_amountText);
    payment.paidOn = m_paidOn;
    payment.method = m_method;
    payment.reference = m_reference.trimmed();
    payment.note = m_note.trimmed();
    // Must stay the same across attempts. A new id per call would make a retry after a lost answer
    // look like a second payment.
    payment.requestId = m_requestId;
    payment.today = today();

    // Set before posting, so another save() is turned away until finish() lowers it.
    m_saving = true;
    m_failure.clear();
    emit stateChanged();
    m_services.api->postTyped(QLatin1String(endpoints::payments), requests::recordPayment(payment),
                              this, [this](ApiService::Transport transport, const Json& reply) {
                                  // Any transport result other than Answered means the outcome is
                                  // unknown, which finish() words differently from a refusal.
                                  finish(transport == ApiService::Transport::Answered, reply);
                              });
}

void RecordPaymentState::finish(bool answered, const Json& reply)
{
    // Lowered on both outcomes; after a failure m_recorded is still false, so save() can run
    // again.
    m_saving = false;
    if (!ApiService::isSuccess(reply)) {
        // An answered refusal shows this message alone. Without an answer the payment may have
        // reached the server, so the hint about retrying is added.
        const QString message =
            ApiService::message(reply).value_or(QStringLiteral("The payment was not recorded."));
        // Sent again, the same request id is the same payment: the server records it once.
        m_failure = answered ? message
                             : message + QStringLiteral(" Save again to retry; the payment will "
                                                        "be recorded only once.");
        qCInfo(lcRecordPayment).noquote() << "recording a payment failed:" << message;
        emit stateChanged();
        return;
    }
    QString error;
    const auto payment = reply.is_object() && reply.contains(keys::payment)
                             ? Payment::fromMap(reply[keys::payment], &error)
                             : std::nullopt;
    // Not treated as a failure, since a retry would be wrong for a payment the server has
    // accepted. m_payment then keeps its empty receipt number, which outcomeText() and
    // saveReceipt() both check.
    if (!payment) {
        // Recorded, but the answer does not say how: the screens reload rather than guess.
        qCWarning(lcRecordPayment).noquote() << "payment reply not usable:" << error;
    }
    std::optional<Lessee> lessee;
    // Read independently of the payment, so either record can be used when the other is
    // unreadable.
    if (reply.is_object() && reply.contains(keys::lessee))
        lessee = Lessee::fromMap(reply[keys::lessee], &error);
    if (!lessee)
        qCWarning(lcRecordPayment).noquote() << "lessee in the payment reply not usable:" << error;

    m_recorded = true;
    if (payment)
        m_payment = *payment;
    // An unreadable lessee leaves the earlier record in place here, while the signal below carries
    // an empty one so that receivers do not take old data for new.
    if (lessee)
        m_lessee = *lessee;
    emit stateChanged();
    // Sent last, when the flag, the payment and the lessee are all stored, so a receiver can call
    // the receipt functions straight away.
    emit recorded(lessee ? *lessee : Lessee(), m_payment);
}

QString RecordPaymentState::suggestedReceiptPath() const
{
    return m_recorded ? receipt::suggestedPath(m_payment) : QString();
}

bool RecordPaymentState::saveReceipt(const QString& path)
{
    // A recorded payment whose reply could not be read has no receipt number, so there is nothing
    // to write.
    if (!m_recorded || m_payment.receiptNumber.isEmpty())
        return false;
    const QUrl url(path);
    const QString file = url.isLocalFile() ? url.toLocalFile() : path;
    if (file.isEmpty()) {
        m_receiptStatus =
            QStringLiteral("The receipt was not saved: only a file on this computer can be chosen");
        emit receiptChanged();
        return false;
    }
    std::optional<qint64> arrears;
    // Without terms, or with a day the ledger cannot hold, the arrears stay unset and the receipt
    // is written without that figure being worked out.
    if (m_terms && rentledger::isLedgerDay(m_payment.paidOn) &&
        rentledger::isLedgerDay(m_payment.renewalAfter)) {
        // Reckoned on the day paid and not today, so a receipt saved a week later shows the same
        // arrears. The anchor comes from m_lessee, which finish() has updated if the reply allowed
        // it.
        arrears = ledger::balanceOn(rentledger::toLedgerDate(m_payment.paidOn),
                                    rentledger::toLedgerDate(m_payment.renewalAfter),
                                    m_payment.creditAfter, m_terms->periodMinor, m_terms->period,
                                    rentledger::anchorDayOf(m_lessee))
                      .arrears;
    }
    QString landlord;
    if (m_services.auth && m_services.auth->user())
        landlord = m_services.auth->user()->name;
    QString error;
    const bool written = receipt::writePdf(
        receipt::contentFor(m_payment, m_lessee.name, m_lessee.unitInfo, m_property, landlord,
                            m_services.auth ? m_services.auth->currencyCode() : QString(), arrears),
        file, &error);
    // The outcome is kept as text for the form to show, whether or not the file was written.
    m_receiptStatus = written ? QStringLiteral("Receipt saved to %1").arg(file)
                              : QStringLiteral("The receipt was not saved: %1").arg(error);
    emit receiptChanged();
    return written;
}

QString RecordPaymentState::outcomeText() const
{
    if (!m_recorded)
        return {};
    // Happens when the payment in the reply was unreadable; the renewal date is then unknown too,
    // so only the fact is stated.
    if (m_payment.receiptNumber.isEmpty())
        return QStringLiteral("Payment recorded.");
    const QString currency = m_services.auth ? m_services.auth->currencyCode() : QString();
    QString text = QStringLiteral("Payment recorded, receipt %1. ").arg(m_payment.receiptNumber);
    // The full stop is added at the very end, so the credit clause can follow: without credit the
    // text ends "Renewal is now 1 Feb 2027.", with credit "; ... held as credit." comes after the
    // date.
    text += QStringLiteral("Renewal is now %1").arg(rentledger::dayText(m_payment.renewalAfter));
    if (m_payment.creditAfter > 0)
        text += QStringLiteral("; %1 held as credit")
                    .arg(money::formatMinor(m_payment.creditAfter, currency));
    return text + u'.';
}
