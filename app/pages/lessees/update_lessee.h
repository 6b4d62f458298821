#pragma once

#include "lessee_form.h"
#include "models/lessee.h"

// The lessee form for an existing tenant: prefilled from the record, saves or deletes it.
class UpdateLesseeState : public LesseeFormState
{
    Q_OBJECT
    QML_ELEMENT
    // The screen's argument: the lessee being edited. The form is filled from it once.
    Q_PROPERTY(Lessee lessee READ lesseeRecord WRITE setLessee NOTIFY formChanged)

public:
    explicit UpdateLesseeState(QObject* parent = nullptr);

    [[nodiscard]] const Lessee& lesseeRecord() const { return m_lessee; }
    void setLessee(const Lessee& lessee);

    // The name stored in the record, not the one being typed.
    [[nodiscard]] QString title() const override;
    [[nodiscard]] QString subheading() const override;
    [[nodiscard]] QString submitText() const override { return QStringLiteral("Update Lessee"); }
    // The unit field shows neither label nor hint here; screen readers still name it.
    [[nodiscard]] QString unitLabel() const override { return {}; }
    [[nodiscard]] QString unitHint() const override { return {}; }
    [[nodiscard]] QString unitAccessibleName() const override;
    [[nodiscard]] bool offersDelete() const override { return true; }

protected:
    [[nodiscard]] Json saveRequest() const override;
    [[nodiscard]] Json deleteRequest() const override;
    [[nodiscard]] QString savedText() const override;
    [[nodiscard]] QString saveFailedText(const QString& message) const override;

private:
    Lessee m_lessee;
    bool m_filled = false;
};
