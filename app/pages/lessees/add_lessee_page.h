/*
 * Fills in the hooks of the base form for adding a tenant: the public overrides give the page's
 * wording, the protected ones the starting dates, the request and the outcome messages. The
 * property is set from outside, and the single signal formChanged covers it and the texts derived
 * from it.
 */
#pragma once

#include "lessee_form.h"
#include "models/property.h"

// The lessee form for a new tenant of one property.
class AddLesseePageState : public LesseeFormState
{
    Q_OBJECT
    QML_ELEMENT
    // The screen's argument: the property the lessee is added to.
    Q_PROPERTY(Property property READ propertyRecord WRITE setPropertyRecord NOTIFY formChanged)
    Q_PROPERTY(QString propertyName READ propertyName NOTIFY formChanged)
    Q_PROPERTY(QString propertyType READ propertyType NOTIFY formChanged)
    Q_PROPERTY(QString typeSymbol READ typeSymbol NOTIFY formChanged)
    // "Monthly • $1,200.00"
    Q_PROPERTY(QString propertyLine READ propertyLine NOTIFY formChanged)

public:
    explicit AddLesseePageState(QObject* parent = nullptr);

    // The reference points into this object: it shows later changes of the property and must not
    // be kept longer than the page.
    [[nodiscard]] const Property& propertyRecord() const { return m_property; }
    void setPropertyRecord(const Property& property);
    [[nodiscard]] QString propertyName() const { return m_property.propertyName; }
    [[nodiscard]] QString propertyType() const { return m_property.propertyType; }
    [[nodiscard]] QString typeSymbol() const;
    [[nodiscard]] QString propertyLine() const;
    [[nodiscard]] QString _formatCurrency(double amount) const;

    // By the property's type, exactly as written.
    [[nodiscard]] QString _getUnitInfoLabel() const;
    [[nodiscard]] QString _getUnitInfoHint() const;

    [[nodiscard]] QString title() const override { return QStringLiteral("Add New Lessee"); }
    [[nodiscard]] QString subheading() const override;
    [[nodiscard]] QString submitText() const override { return QStringLiteral("Add Lessee"); }
    [[nodiscard]] QString unitLabel() const override;
    [[nodiscard]] QString unitHint() const override { return _getUnitInfoHint(); }
    // Follows the visible label, star included, so a house reads "House Address/Number *".
    [[nodiscard]] QString unitAccessibleName() const override { return unitLabel(); }
    [[nodiscard]] bool enterMovesToNextField() const override { return true; }

protected:
    // The dates set here have to be in place before started takes its snapshot, or an untouched
    // form would count as unsaved input.
    void attached(AppServices& app) override;
    [[nodiscard]] Json saveRequest() const override;
    [[nodiscard]] QString savedText() const override;
    [[nodiscard]] QString saveFailedText(const QString& message) const override;

private:
    // The page's own copy, so later changes to the record it was set from do not reach it.
    Property m_property;
};
