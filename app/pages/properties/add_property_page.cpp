/*
 * Backs a form that adds one property. The view writes the fields through setters that signal only
 * on a real change, and the labels, hints and icons are worked out from the selected type on each
 * read. Submitting runs validate(), which fills the error texts, and then posts one request built
 * from the fields. A successful reply closes the page with a message; a failed one shows the
 * reason and leaves the form as typed. attached() has to run before a submit, because it supplies
 * the services the request goes through.
 */
#include "add_property_page.h"

#include "models/money.h"
#include "models/property_vocabulary.h"
#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "pages/screens.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAddProperty, "domivo.pages.addproperty")

namespace {} // namespace

AddPropertyPageState::AddPropertyPageState(QObject* parent)
    : PageState(parent)
{}

void AddPropertyPageState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    // currencySymbol() is worked out on each read and stored nowhere, so this signal is what makes
    // bound views read it again.
    connect(m_auth, &AuthService::userChanged, this, &AddPropertyPageState::currencySymbolChanged);
}

QStringList AddPropertyPageState::propertyTypes()
{
    return vocabulary::propertyTypes();
}

QStringList AddPropertyPageState::renewalPeriods()
{
    return vocabulary::renewalPeriods();
}

QString AddPropertyPageState::typeSymbol(const QString& type)
{
    return vocabulary::typeSymbol(type);
}

void AddPropertyPageState::setSelectedType(const QString& type)
{
    // A type outside the vocabulary is ignored and the earlier choice stays, so a view cannot put
    // free text into the request.
    if (type == m_selectedType || !propertyTypes().contains(type))
        return;
    m_selectedType = type;
    // The name and address texts and icons name this signal as their NOTIFY too, so one emit
    // refreshes all six.
    emit selectedTypeChanged();
}

void AddPropertyPageState::setSelectedPeriod(const QString& period)
{
    if (period == m_selectedPeriod || !renewalPeriods().contains(period))
        return;
    m_selectedPeriod = period;
    emit selectedPeriodChanged();
}

void AddPropertyPageState::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void AddPropertyPageState::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
}

void AddPropertyPageState::setAmount(const QString& amount)
{
    if (amount == m_amount)
        return;
    m_amount = amount;
    emit amountChanged();
}

void AddPropertyPageState::setSubmitting(bool submitting)
{
    if (submitting == m_isSubmitting)
        return;
    m_isSubmitting = submitting;
    emit isSubmittingChanged();
}

bool AddPropertyPageState::isVehicle() const
{
    return vocabulary::isVehicle(m_selectedType);
}

QString AddPropertyPageState::nameLabel() const
{
    return isVehicle() ? QStringLiteral("Vehicle Name") : QStringLiteral("Property Name");
}

QString AddPropertyPageState::nameHint() const
{
    return isVehicle() ? QStringLiteral("e.g., Cyber Truck")
                       : QStringLiteral("e.g., Main Street Apartment");
}

QString AddPropertyPageState::nameIcon() const
{
    return isVehicle() ? QStringLiteral("local_taxi") : QStringLiteral("house");
}

QString AddPropertyPageState::addressLabel() const
{
    return isVehicle() ? QStringLiteral("Vehicle Description") : QStringLiteral("Address");
}

QString AddPropertyPageState::addressHint() const
{
    return isVehicle() ? QStringLiteral("e.g., Toyota Camry 2020, Red Color")
                       : QStringLiteral("Full property address including city and zip code");
}

QString AddPropertyPageState::addressIcon() const
{
    return isVehicle() ? QStringLiteral("directions_car") : QStringLiteral("location_on");
}

QString AddPropertyPageState::currencySymbol() const
{
    // Before attached() there is no auth service to ask, so the symbol is looked up for an empty
    // currency code.
    if (!m_auth)
        return money::currencySymbol(QString());
    return money::currencySymbol(m_auth->currencyCode());
}

QVariantMap AddPropertyPageState::amountEdited(const QString& text, int cursorPosition)
{
    // The view has to take the text from the returned map and not wait for amountChanged. With
    // "12" stored, typing "12x" cleans back to "12"; setAmount() sees no change and emits nothing,
    // yet the field still shows the x.
    const money::FieldEdit edit = money::editAmountField(text, cursorPosition);
    setAmount(edit.text);
    return {{QStringLiteral("text"), edit.text},
            {QStringLiteral("cursorPosition"), int(edit.caret)}};
}

bool AddPropertyPageState::validate()
{
    // Required fields look at the text as typed: blanks count as filled in.
    m_nameError = m_name.isEmpty() ? QStringLiteral("Property name is required") : QString();
    // Every field is checked before the result is returned, so all messages appear at once and a
    // corrected field has its old message cleared.
    m_addressError = m_address.isEmpty() ? QStringLiteral("This field is required") : QString();
    m_amountError = money::amountFieldError(m_amount).value_or(QString());
    emit errorsChanged();
    return m_nameError.isEmpty() && m_addressError.isEmpty() && m_amountError.isEmpty();
}

void AddPropertyPageState::_addProperty()
{
    // The submitting flag is tested first, so a second press while a request is out neither sends
    // again nor touches the error texts.
    if (m_isSubmitting || !validate())
        return;
    setSubmitting(true);

    Json data = Json::object();
    data[keys::action] = actions::addProperty;
    data[keys::userEmail] = m_auth->currentEmailText().toStdString();
    data[keys::propertyType] = m_selectedType.toStdString();
    data[keys::propertyName] = m_name.trimmed().toStdString();
    data[keys::renewalPeriod] = m_selectedPeriod.toStdString();
    // The field holds grouped text such as "1,500.00"; the request carries the parsed value.
    // validate() has already passed this text.
    data[keys::renewalAmount] = money::parseFormattedAmount(m_amount);
    data[keys::address] = m_address.trimmed().toStdString();

    m_api->post(QLatin1String(endpoints::properties), data, this, [this](const Json& reply) {
        // Cleared before the outcome is looked at, so a failed reply leaves the form ready for
        // another try.
        setSubmitting(false);
        // pop() is not told which page to close, so calling it after this page has left the top
        // could close another one.
        if (!isOnTop()) {
            qCInfo(lcAddProperty) << "add_property answered after the page closed; ignored";
            return;
        }
        if (ApiService::isSuccess(reply)) {
            m_navigator->pop(true);
            m_messageBar->show(QStringLiteral("Property added successfully!"),
                               MessageBar::Kind::Success);
            return;
        }
        m_messageBar->show(
            ApiService::message(reply).value_or(QStringLiteral("Something went wrong, try again.")),
            MessageBar::Kind::Failure);
    });
}
