#include "property_detail_page.h"

PropertyDetailPageState::PropertyDetailPageState(QObject* parent)
    : PageState(parent)
{}

void PropertyDetailPageState::setProperty(const Property& property)
{
    if (property == m_property)
        return;
    m_property = property;
    emit propertyChanged();
}
