/*
 * Holds the shown property's name and signals only when a different one is set.
 */
#include "property_detail_page.h"

PropertyDetailPageState::PropertyDetailPageState(QObject* parent)
    : QObject(parent)
{}

void PropertyDetailPageState::setPropertyName(const QString& name)
{
    if (name == m_propertyName)
        return;
    m_propertyName = name;
    emit propertyChanged();
}
