/*
 * Turns one lessee into the dialog's texts and colours and handles its call button. The rent
 * status is worked out when the lessee is set and then kept, while the balance texts are computed
 * at each read from the terms and day given at construction. A call that cannot be placed leaves a
 * message in the dialog, and the number can then be copied.
 */
#include "lessee_details_dialog.h"

#include "lessee_list_model.h"
#include "models/lessee_status.h"
#include "pages/link_opener.h"
#include "platform/url_launcher.h"
#include "status_colors.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLesseeDetails, "domivo.pages.lesseedetails")

LesseeDetailsDialogState::LesseeDetailsDialogState(Lessee lessee, const QDateTime& now,
                                                   UrlLauncher* urls, Ledger ledger,
                                                   QObject* parent)
    : QObject(parent)
    , m_lessee(std::move(lessee))
    , m_now(now)
    , m_status(m_lessee.getRentStatus(now))
    , m_ledger(std::move(ledger))
    , m_urls(urls)
{}

void LesseeDetailsDialogState::setLessee(const Lessee& lessee)
{
    if (lessee == m_lessee)
        return;
    m_lessee = lessee;
    // The status is derived from the lessee, so it has to be renewed before the signal makes
    // readers fetch both. It is judged at the moment given at construction, not at the current
    // time.
    m_status = m_lessee.getRentStatus(m_now);
    emit lesseeChanged();
}

QString LesseeDetailsDialogState::balanceChip() const
{
    return rentledger::standingText(
        rentledger::standingOn(m_lessee, m_ledger.terms, m_ledger.today), m_ledger.currencyCode);
}

QString LesseeDetailsDialogState::balanceKind() const
{
    // Uses the same inputs as balanceChip, so the kind and the text agree.
    return rentledger::kindName(
        rentledger::standingOn(m_lessee, m_ledger.terms, m_ledger.today).kind);
}

QString LesseeDetailsDialogState::initial() const
{
    return LesseeListModel::initialOf(m_lessee.name);
}

QString LesseeDetailsDialogState::occupation() const
{
    // Only a missing value gets the placeholder; a stored empty text is shown as empty.
    return m_lessee.occupation.value_or(QLatin1String(kNotSpecified));
}

QString LesseeDetailsDialogState::email() const
{
    return m_lessee.email.value_or(QLatin1String(kNotSpecified));
}

QString LesseeDetailsDialogState::lastRentDate() const
{
    return lesseestatus::formatDate(m_lessee.rentDueDate);
}

QString LesseeDetailsDialogState::leaseRenewal() const
{
    return lesseestatus::formatDate(m_lessee.renewalDate);
}

QString LesseeDetailsDialogState::statusLine() const
{
    return QStringLiteral("Rent Status: ") + lesseestatus::text(m_status);
}

QColor LesseeDetailsDialogState::statusColor() const
{
    return statuscolors::color(m_status);
}

QColor LesseeDetailsDialogState::statusBackground() const
{
    return statuscolors::backgroundColor(m_status);
}

QUrl LesseeDetailsDialogState::telUrl(const QString& phone)
{
    // Digits, "+", parentheses and hyphens are allowed in a path as they are; blanks and
    // anything else a path cannot hold are percent-encoded from their UTF-8 bytes.
    const QByteArray encoded = QUrl::toPercentEncoding(phone, "+()-");
    // "+1 (555) 010" becomes "tel:+1%20(555)%20010". The text is already encoded, so strict
    // parsing takes it as written instead of trying to repair it.
    return QUrl(QStringLiteral("tel:") + QString::fromLatin1(encoded), QUrl::StrictMode);
}

void LesseeDetailsDialogState::call()
{
    const QUrl url = telUrl(m_lessee.phone);
    // The tests run left to right: without a launcher, or when it cannot open the address, nothing
    // is opened and the problem is reported below.
    if (m_urls && m_urls->canOpen(url) && m_urls->open(url))
        return;
    qCWarning(lcLesseeDetails).noquote() << "Could not launch" << url.toString(QUrl::FullyEncoded);
    // Inside the dialog rather than on the message bar, which the dialog's scrim would cover.
    m_callProblem = QStringLiteral("No program on this computer can call %1.").arg(m_lessee.phone);
    // A new problem starts without the "copied" mark of an earlier one; both values change before
    // the one signal they share.
    m_phoneCopied = false;
    emit callChanged();
}

void LesseeDetailsDialogState::copyPhone()
{
    links::copy(m_lessee.phone);
    m_phoneCopied = true;
    emit callChanged();
}
