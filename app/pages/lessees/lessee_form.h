#pragma once

#include "models/json.h"
#include "pages/page_state.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ApiService;
class AuthService;
class Clock;
class MessageBar;
class Navigator;

// The lessee form that the add and update pages share: the six text fields and their rules,
// the two lease dates and their picker limits, sending one request at a time, and what happens
// on the answer. The two pages differ only in the points a subclass gives: texts, the unit
// field's label, the request, the outcome texts, and whether deleting is offered.
class LesseeFormState : public PageState
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LesseeFormState)
    QML_UNCREATABLE("Use AddLesseePageState or UpdateLesseeState")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY valuesChanged)
    Q_PROPERTY(QString occupation READ occupation WRITE setOccupation NOTIFY valuesChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY valuesChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY valuesChanged)
    Q_PROPERTY(QString unitInfo READ unitInfo WRITE setUnitInfo NOTIFY valuesChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY valuesChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY errorsChanged)
    Q_PROPERTY(QString unitError READ unitError NOTIFY errorsChanged)
    // Days travel to and from the picker as "yyyy-MM-dd": a QDate reaches JavaScript as an
    // instant, which a zone west of UTC would show as the day before.
    Q_PROPERTY(QString rentDueDay READ rentDueDay NOTIFY datesChanged)
    Q_PROPERTY(QString renewalDay READ renewalDay NOTIFY datesChanged)
    // "March 05, 2026"
    Q_PROPERTY(QString rentDueText READ rentDueText NOTIFY datesChanged)
    Q_PROPERTY(QString renewalText READ renewalText NOTIFY datesChanged)
    // The pickers' limits: 1 January 2000, and 1 January 2100.
    Q_PROPERTY(QString firstSelectableDay READ firstSelectableDay CONSTANT)
    Q_PROPERTY(QString lastSelectableDay READ lastSelectableDay CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY busyChanged)
    // The points where the two pages differ.
    Q_PROPERTY(QString title READ title NOTIFY formChanged)
    Q_PROPERTY(QString subheading READ subheading CONSTANT)
    Q_PROPERTY(QString submitText READ submitText CONSTANT)
    Q_PROPERTY(QString unitLabel READ unitLabel NOTIFY formChanged)
    Q_PROPERTY(QString unitHint READ unitHint NOTIFY formChanged)
    Q_PROPERTY(QString unitAccessibleName READ unitAccessibleName NOTIFY formChanged)
    Q_PROPERTY(bool offersDelete READ offersDelete CONSTANT)
    Q_PROPERTY(bool enterMovesToNextField READ enterMovesToNextField CONSTANT)

public:
    static constexpr auto kNameRequired = "Name is required";
    static constexpr auto kPhoneRequired = "Phone number is required";
    static constexpr auto kFieldRequired = "This field is required";

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString& v) { setText(m_name, v); }
    [[nodiscard]] QString occupation() const { return m_occupation; }
    void setOccupation(const QString& v) { setText(m_occupation, v); }
    [[nodiscard]] QString phone() const { return m_phone; }
    void setPhone(const QString& v) { setText(m_phone, v); }
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString& v) { setText(m_email, v); }
    [[nodiscard]] QString unitInfo() const { return m_unitInfo; }
    void setUnitInfo(const QString& v) { setText(m_unitInfo, v); }
    [[nodiscard]] QString note() const { return m_note; }
    void setNote(const QString& v) { setText(m_note, v); }
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString phoneError() const { return m_phoneError; }
    [[nodiscard]] QString unitError() const { return m_unitError; }

    [[nodiscard]] const QDateTime& rentDueDate() const { return m_rentDueDate; }
    [[nodiscard]] const QDateTime& renewalDate() const { return m_renewalDate; }
    [[nodiscard]] QString rentDueDay() const { return m_rentDueDate.date().toString(Qt::ISODate); }
    [[nodiscard]] QString renewalDay() const { return m_renewalDate.date().toString(Qt::ISODate); }
    [[nodiscard]] QString rentDueText() const { return tileText(m_rentDueDate); }
    [[nodiscard]] QString renewalText() const { return tileText(m_renewalDate); }
    [[nodiscard]] QString firstSelectableDay() const;
    [[nodiscard]] static QString lastSelectableDay() { return QStringLiteral("2100-01-01"); }

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isDeleting() const { return m_isDeleting; }

    [[nodiscard]] virtual QString title() const = 0;
    [[nodiscard]] virtual QString subheading() const = 0;
    [[nodiscard]] virtual QString submitText() const = 0;
    [[nodiscard]] virtual QString unitLabel() const = 0;
    [[nodiscard]] virtual QString unitHint() const = 0;
    [[nodiscard]] virtual QString unitAccessibleName() const = 0;
    [[nodiscard]] virtual bool offersDelete() const { return false; }
    [[nodiscard]] virtual bool enterMovesToNextField() const { return false; }

    // A picker closed with a day: a different day replaces the date (at midnight); the same
    // day changes nothing. A cancelled picker calls neither.
    Q_INVOKABLE void chooseRentDueDay(const QString& isoDay);
    Q_INVOKABLE void chooseRenewalDay(const QString& isoDay);

    // Validates, then sends the form (the add or the update request). The name is the one
    // both pages have always given their save operation. Nothing is sent while a request of the
    // form is under way, nor once one has succeeded (the page is leaving, or left).
    Q_INVOKABLE void _addLessee();
    // Validates, then sends the deletion; only where offersDelete, and as for _addLessee.
    Q_INVOKABLE void _deleteLessee();

    // The tile's date text, "MMMM dd, yyyy" in en_US.
    [[nodiscard]] static QString tileText(const QDateTime& date);
    // The date as sent, "yyyy-MM-dd".
    [[nodiscard]] static std::string wireDate(const QDateTime& date);

signals:
    void valuesChanged();
    void errorsChanged();
    void datesChanged();
    void busyChanged();
    void formChanged();

protected:
    explicit LesseeFormState(QObject* parent = nullptr);

    void attached(AppServices& app) override;
    void started() override;
    [[nodiscard]] bool hasUnsavedInput() const override;

    // The request that saves the form; texts trimmed, dates as sent.
    [[nodiscard]] virtual Json saveRequest() const = 0;
    [[nodiscard]] virtual QString savedText() const = 0;
    // The bar after a refused save; also the place to log the reply's message.
    [[nodiscard]] virtual QString saveFailedText(const QString& message) const = 0;
    [[nodiscard]] virtual Json deleteRequest() const { return {}; }

    // The six texts, trimmed, under their keys in the order every lessee request sends them,
    // then the two dates.
    void putFormFields(Json& request) const;
    void setDates(QDateTime rentDue, QDateTime renewal);
    void setTexts(QString name, QString occupation, QString phone, QString email, QString unitInfo,
                  QString note);

    AuthService* m_auth = nullptr;
    const Clock* m_clock = nullptr;

private:
    void setText(QString& field, const QString& value);
    [[nodiscard]] bool validate();
    void send(const Json& request, bool deleting);
    void setBusy(bool loading, bool deleting);
    void choose(QDateTime& date, const QString& isoDay);
    void showOutcome(bool deleting, const Json& reply);
    void onNavigation();

    ApiService* m_api = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;

    QString m_name;
    QString m_occupation;
    QString m_phone;
    QString m_email;
    QString m_unitInfo;
    QString m_note;
    QString m_nameError;
    QString m_phoneError;
    QString m_unitError;
    QDateTime m_rentDueDate;
    QDateTime m_renewalDate;
    bool m_isLoading = false;
    bool m_isDeleting = false;
    // The values the form opened with (prefilled or defaults): a difference is unsaved input.
    QStringList m_opened;
    [[nodiscard]] QStringList values() const;
    // A request of this form succeeded: it sends nothing more.
    bool m_done = false;
    // The stack's depth with this screen on top; once the stack is shallower, this screen has
    // left for good, and a late answer is not for whatever stands there now.
    int m_ownDepth = 0;
    bool m_left = false;
    // The outcome of an answer that came while another screen covered this one; shown once this
    // one is on top again.
    std::function<void()> m_whenOnTop;
};
