#pragma once

#include "models/property.h"
#include "pages/page_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One property with its lessees. For now it shows the property it was opened for.
class PropertyDetailPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    // The screen's argument: the property the home page opened.
    Q_PROPERTY(Property property READ property WRITE setProperty NOTIFY propertyChanged)
    Q_PROPERTY(QString propertyName READ propertyName NOTIFY propertyChanged)

public:
    explicit PropertyDetailPageState(QObject* parent = nullptr);

    [[nodiscard]] const Property& property() const { return m_property; }
    void setProperty(const Property& property);
    [[nodiscard]] QString propertyName() const { return m_property.propertyName; }

signals:
    void propertyChanged();

protected:
    void attached(AppContext&) override {}

private:
    Property m_property;
};
