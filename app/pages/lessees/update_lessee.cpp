/*
 * Supplies what the shared lessee form needs to edit or delete an existing record. setLessee keeps
 * a copy of the record and fills the form from it; the requests later take their ids from that
 * copy, which typing does not alter.
 */
#include "update_lessee.h"

#include "models/wire_keys.h"

UpdateLesseeState::UpdateLesseeState(QObject* parent)
    : LesseeFormState(parent)
{}

void UpdateLesseeState::setLessee(const Lessee& lessee)
{
    if (m_filled)
        return; // the record is the page's argument, fixed for its lifetime
    m_filled = true;
    m_lessee = lessee;
    // An absent occupation or email becomes an empty string, as the form holds plain texts.
    setTexts(lessee.name, lessee.occupation.value_or(QString()), lessee.phone,
             lessee.email.value_or(QString()), lessee.unitInfo, lessee.note);
    setDates(lessee.rentDueDate, lessee.renewalDate);
    // The title is built from m_lessee, so bindings to it must be read again.
    emit formChanged();
}

QString UpdateLesseeState::title() const
{
    return m_lessee.name + QStringLiteral("'s details");
}

QString UpdateLesseeState::subheading() const
{
    return QStringLiteral("Fill in the details to update new details");
}

QString UpdateLesseeState::unitAccessibleName() const
{
    return QStringLiteral("Unit Information");
}

Json UpdateLesseeState::saveRequest() const
{
    Json request = Json::object();
    request[keys::action] = actions::updateLessee;
    request[keys::propertyId] = m_lessee.propertyId.toStdString();
    request[keys::lesseeId] = m_lessee.lesseeId; // in the JSON type it arrived in
    // Texts and dates come from the form, not from m_lessee, so the edits are what is sent.
    putFormFields(request);
    return request;
}

Json UpdateLesseeState::deleteRequest() const
{
    Json request = Json::object();
    request[keys::action] = actions::deleteLessee;
    request[keys::lesseeId] = m_lessee.lesseeId;
    return request;
}

QString UpdateLesseeState::savedText() const
{
    return QStringLiteral("Lessee Updated successfully!");
}

QString UpdateLesseeState::saveFailedText(const QString& message) const
{
    return QStringLiteral("Failed to update lessee: ") + message;
}
