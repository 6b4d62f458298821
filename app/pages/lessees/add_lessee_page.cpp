/*
 * Supplies what the shared lessee form needs to create a tenant: starting dates, labels that
 * depend on the kind of property, the request and the outcome texts. The base form drives the
 * submit: it asks for saveRequest, posts it, and then asks for savedText or saveFailedText
 * depending on the reply. The property has to be set before that, since the request carries its
 * id.
 */
#include "add_lessee_page.h"

#include "models/money.h"
#include "models/property_vocabulary.h"
#include "models/wire_keys.h"
#include "platform/clock.h"
#include "services/auth_service.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAddLessee, "domivo.pages.addlessee")

AddLesseePageState::AddLesseePageState(QObject* parent)
    : LesseeFormState(parent)
{}

void AddLesseePageState::attached(AppServices& app)
{
    // The base goes first because it sets m_clock and m_auth, which the lines below use.
    LesseeFormState::attached(app);
    // The renewal is 365 days of 24 hours later, not one calendar year.
    const QDateTime now = m_clock->now();
    // Starting on 10 January 2028, a leap year, the renewal falls on 9 January 2029. The LL suffix
    // keeps the product in 64 bits; 31,536,000,000 ms does not fit in 32.
    setDates(now, now.addMSecs(365LL * 24 * 60 * 60 * 1000));
    // The currency in propertyLine comes from the user, so a changed user must refresh the form's
    // texts.
    connect(m_auth, &AuthService::userChanged, this, &LesseeFormState::formChanged);
}

void AddLesseePageState::setPropertyRecord(const Property& property)
{
    if (property == m_property)
        return;
    m_property = property;
    emit formChanged();
}

QString AddLesseePageState::typeSymbol() const
{
    return vocabulary::typeSymbol(m_property.propertyType);
}

QString AddLesseePageState::_formatCurrency(double amount) const
{
    // Before attached has run there is no m_auth, and amounts read then are formatted in USD.
    return money::formatTwoDecimals(amount,
                                    m_auth ? m_auth->currencyCode() : QStringLiteral("USD"));
}

QString AddLesseePageState::propertyLine() const
{
    return m_property.renewalPeriod + QStringLiteral(" • ") +
           _formatCurrency(m_property.renewalAmount);
}

QString AddLesseePageState::_getUnitInfoLabel() const
{
    const QString& type = m_property.propertyType;
    // The comparison is case-sensitive, and a type that matches none of the three gets the general
    // label. _getUnitInfoHint repeats the same choice, so a new type has to be added to both.
    if (type == QLatin1String(vocabulary::house))
        return QStringLiteral("House Address/Number");
    if (type == QLatin1String(vocabulary::apartment))
        return QStringLiteral("Flat/Apartment Number");
    if (type == QLatin1String(vocabulary::vehicle))
        return QStringLiteral("Vehicle Plate Number");
    return QStringLiteral("Unit Information");
}

QString AddLesseePageState::_getUnitInfoHint() const
{
    const QString& type = m_property.propertyType;
    if (type == QLatin1String(vocabulary::house))
        return QStringLiteral("e.g., 123 Main Street, Unit A");
    if (type == QLatin1String(vocabulary::apartment))
        return QStringLiteral("e.g., Apt 4B, Floor 2");
    if (type == QLatin1String(vocabulary::vehicle))
        return QStringLiteral("e.g., ABC-1234");
    return QStringLiteral("Enter unit details");
}

QString AddLesseePageState::subheading() const
{
    return QStringLiteral("Fill in the details for the new lessee");
}

QString AddLesseePageState::unitLabel() const
{
    // The star marks the field as required, in line with validate in the base, which refuses an
    // empty unit.
    return _getUnitInfoLabel() + QStringLiteral(" *");
}

Json AddLesseePageState::saveRequest() const
{
    Json request = Json::object();
    request[keys::action] = actions::addLessee;
    request[keys::propertyId] = m_property.id.toStdString();
    putFormFields(request);
    return request;
}

QString AddLesseePageState::savedText() const
{
    return QStringLiteral("Lessee added successfully!");
}

QString AddLesseePageState::saveFailedText(const QString& message) const
{
    // The server's reason is for the log; the bar says it plainly.
    qCWarning(lcAddLessee).noquote() << "add_lessee failed:" << message;
    return QStringLiteral("Failed to add lessee");
}
