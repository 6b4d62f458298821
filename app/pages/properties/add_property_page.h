#pragma once

#include "models/property_vocabulary.h"
#include "pages/page_state.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class ApiService;
class AuthService;
class MessageBar;
class Navigator;

// The form that adds one property: its type, name, address (or vehicle description), renewal
// period and amount. The view binds to these properties; every rule lives here.
class AddPropertyPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList propertyTypes READ propertyTypes CONSTANT)
    Q_PROPERTY(QStringList renewalPeriods READ renewalPeriods CONSTANT)
    Q_PROPERTY(
        QString selectedType READ selectedType WRITE setSelectedType NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString selectedPeriod READ selectedPeriod WRITE setSelectedPeriod NOTIFY
                   selectedPeriodChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString amount READ amount NOTIFY amountChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString addressError READ addressError NOTIFY errorsChanged)
    Q_PROPERTY(QString amountError READ amountError NOTIFY errorsChanged)
    // Texts and icons of the name and address fields follow the selected type.
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString nameHint READ nameHint NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString nameIcon READ nameIcon NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString addressLabel READ addressLabel NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString addressHint READ addressHint NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString addressIcon READ addressIcon NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY currencySymbolChanged)

public:
    explicit AddPropertyPageState(QObject* parent = nullptr);

    [[nodiscard]] static QStringList propertyTypes();
    [[nodiscard]] static QStringList renewalPeriods();
    // The symbol shown before each type's name on its tile.
    Q_INVOKABLE [[nodiscard]] static QString typeSymbol(const QString& type);

    [[nodiscard]] QString selectedType() const { return m_selectedType; }
    void setSelectedType(const QString& type);
    [[nodiscard]] QString selectedPeriod() const { return m_selectedPeriod; }
    void setSelectedPeriod(const QString& period);
    [[nodiscard]] bool isSubmitting() const { return m_isSubmitting; }
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QString address() const { return m_address; }
    void setAddress(const QString& address);
    [[nodiscard]] QString amount() const { return m_amount; }
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString addressError() const { return m_addressError; }
    [[nodiscard]] QString amountError() const { return m_amountError; }
    [[nodiscard]] QString nameLabel() const;
    [[nodiscard]] QString nameHint() const;
    [[nodiscard]] QString nameIcon() const;
    [[nodiscard]] QString addressLabel() const;
    [[nodiscard]] QString addressHint() const;
    [[nodiscard]] QString addressIcon() const;
    [[nodiscard]] QString currencySymbol() const;

    // An edit of the amount field, typed or pasted: characters outside "0-9,." are dropped (the
    // caret keeps its place among the characters that stay), then _formatAmount runs. Returns
    // the field's new {"text", "cursorPosition"}; the view writes them back when they differ.
    Q_INVOKABLE QVariantMap amountEdited(const QString& text, int cursorPosition);

    Q_INVOKABLE void _addProperty();

signals:
    void selectedTypeChanged();
    void selectedPeriodChanged();
    void isSubmittingChanged();
    void nameChanged();
    void addressChanged();
    void amountChanged();
    void errorsChanged();
    void currencySymbolChanged();

protected:
    void attached(AppServices& app) override;
    [[nodiscard]] bool hasUnsavedInput() const override
    {
        return !m_name.isEmpty() || !m_address.isEmpty() || !m_amount.isEmpty();
    }

private:
    [[nodiscard]] bool isVehicle() const;
    [[nodiscard]] bool validate();
    void setSubmitting(bool submitting);
    void setAmount(const QString& amount);

    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;

    QString m_selectedType = QLatin1String(vocabulary::house);
    QString m_selectedPeriod = QLatin1String(vocabulary::monthly);
    bool m_isSubmitting = false;
    QString m_name;
    QString m_address;
    QString m_amount;
    QString m_nameError;
    QString m_addressError;
    QString m_amountError;
};
