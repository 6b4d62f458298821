/*
 * Keeps the entries of a lessee form, checks them, sends the save or delete request and reports
 * the outcome. attached must run first, since it fetches the services the other methods use. A
 * submit passes validate, takes its request from the subclass, and goes through send to
 * showOutcome. When the reply comes while another screen is on top, the outcome is parked in
 * m_whenOnTop and onNavigation shows it later; once the page has been left it is dropped.
 */
#include "lessee_form.h"

#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>
#include <utility>

Q_LOGGING_CATEGORY(lcLesseeForm, "domivo.pages.lesseeform")

namespace {

const QLocale& usLocale()
{
    // A fixed locale keeps month names and digits the same whatever the system language is. The
    // object is built once, at the first call.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

LesseeFormState::LesseeFormState(QObject* parent)
    : PageState(parent)
{}

void LesseeFormState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    m_clock = app.clock();
    // This is taken as the page's own level in the stack. If it is 3 here and onNavigation later
    // finds 2, the page has been closed.
    m_ownDepth = m_navigator->depth();
    connect(this, &PageState::onTopChanged, this, &LesseeFormState::onNavigation);
}

void LesseeFormState::onNavigation()
{
    if (m_navigator->depth() < m_ownDepth) {
        m_left = true;
        // A parked outcome must not run after the page is gone, because showing a success pops
        // whatever page is then on top.
        m_whenOnTop = {};
        return;
    }
    if (!m_whenOnTop || !isOnTop())
        return;
    // Once the navigation under way has finished: popping from inside it would nest.
    QTimer::singleShot(0, this, [this] {
        // Both conditions are tested again because the screen may have changed before the timer
        // fires, and several navigations may have queued several timers. The exchange empties
        // m_whenOnTop before the call, so the navigation caused by showOutcome's pop cannot run
        // the same outcome twice.
        if (m_whenOnTop && isOnTop())
            std::exchange(m_whenOnTop, {})();
    });
}

void LesseeFormState::started()
{
    m_opened = values();
}

QStringList LesseeFormState::values() const
{
    // Each entry that counts as user input has to be listed here, or hasUnsavedInput will not
    // notice a change to it.
    return {m_name, m_occupation, m_phone, m_email, m_unitInfo, m_note, rentDueDay(), renewalDay()};
}

bool LesseeFormState::hasUnsavedInput() const
{
    // Before started has run the snapshot is empty, and without this test every form would count
    // as changed, since values returns eight entries.
    return !m_opened.isEmpty() && values() != m_opened;
}

void LesseeFormState::setText(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit valuesChanged();
}

// All six texts are set before one signal, so a listener never sees a half-filled form.
void LesseeFormState::setTexts(QString name, QString occupation, QString phone, QString email,
                               QString unitInfo, QString note)
{
    m_name = std::move(name);
    m_occupation = std::move(occupation);
    m_phone = std::move(phone);
    m_email = std::move(email);
    m_unitInfo = std::move(unitInfo);
    m_note = std::move(note);
    emit valuesChanged();
}

void LesseeFormState::setDates(QDateTime rentDue, QDateTime renewal)
{
    m_rentDueDate = std::move(rentDue);
    m_renewalDate = std::move(renewal);
    emit datesChanged();
}

QString LesseeFormState::firstSelectableDay() const
{
    // Not today: a tenant who moved in last month, or one already behind, is entered with the
    // dates that are true, and the ledger shows the arrears those dates mean.
    return QStringLiteral("2000-01-01");
}

QString LesseeFormState::tileText(const QDateTime& date)
{
    return usLocale().toString(date, QStringLiteral("MMMM dd, yyyy"));
}

std::string LesseeFormState::wireDate(const QDateTime& date)
{
    // 5 March 2027 is sent as "2027-03-05", while the tile shows "March 05, 2027".
    return usLocale().toString(date, QStringLiteral("yyyy-MM-dd")).toStdString();
}

void LesseeFormState::choose(QDateTime& date, const QString& isoDay)
{
    // The picker keeps to its limits; a day outside them cannot come from it.
    const QDate day = QDate::fromString(isoDay, Qt::ISODate);
    // ISO days are zero-padded with the year first, so comparing them as text gives date order:
    // "1999-12-31" sorts before "2000-01-01" and is refused. Both limits themselves are allowed.
    // Choosing the day already held changes nothing, so its time of day stays too.
    if (!day.isValid() || day == date.date() || isoDay < firstSelectableDay() ||
        isoDay > lastSelectableDay())
        return;
    date = QDateTime(day, QTime(0, 0));
    emit datesChanged();
}

void LesseeFormState::chooseRentDueDay(const QString& isoDay)
{
    choose(m_rentDueDate, isoDay);
}

void LesseeFormState::chooseRenewalDay(const QString& isoDay)
{
    choose(m_renewalDate, isoDay);
}

bool LesseeFormState::validate()
{
    // The texts as typed: an entry of blanks passes (and is sent trimmed, as an empty text).
    m_nameError = m_name.isEmpty() ? QLatin1String(kNameRequired) : QString();
    m_phoneError = m_phone.isEmpty() ? QLatin1String(kPhoneRequired) : QString();
    m_unitError = m_unitInfo.isEmpty() ? QLatin1String(kFieldRequired) : QString();
    // All three checks have run by now, so one press marks every missing field and clears the
    // marks of those since filled in.
    emit errorsChanged();
    return m_nameError.isEmpty() && m_phoneError.isEmpty() && m_unitError.isEmpty();
}

// Adds to the request the subclass has begun, which already holds the action and the ids.
void LesseeFormState::putFormFields(Json& request) const
{
    const auto put = [&request](const char* key, const QString& text) {
        request[key] = text.trimmed().toStdString();
    };
    put(keys::name, m_name);
    put(keys::occupation, m_occupation);
    put(keys::phone, m_phone);
    put(keys::email, m_email);
    put(keys::unitInfo, m_unitInfo);
    put(keys::note, m_note);
    request[keys::rentDueDate] = wireDate(m_rentDueDate);
    request[keys::renewalDate] = wireDate(m_renewalDate);
}

void LesseeFormState::setBusy(bool loading, bool deleting)
{
    if (loading == m_isLoading && deleting == m_isDeleting)
        return;
    m_isLoading = loading;
    m_isDeleting = deleting;
    emit busyChanged();
}

void LesseeFormState::_addLessee()
{
    // validate comes last so that a press during a running request, or after a successful one,
    // leaves the error texts alone.
    if (m_isLoading || m_isDeleting || m_done || !validate())
        return;
    send(saveRequest(), false);
}

void LesseeFormState::_deleteLessee()
{
    if (!offersDelete() || m_isLoading || m_isDeleting || m_done || !validate())
        return;
    send(deleteRequest(), true);
}

void LesseeFormState::send(const Json& request, bool deleting)
{
    // Set before the post, because these flags are what makes _addLessee and _deleteLessee ignore
    // a second press while the request is under way.
    setBusy(!deleting, deleting);
    m_api->post(
        QLatin1String(endpoints::lessees), request, this, [this, deleting](const Json& reply) {
            // Cleared for either outcome: after a failure m_done stays false too, and the user can
            // try again with the entries kept.
            setBusy(false, false);
            // Until the page has gone, a second press would send the same lessee again.
            m_done = ApiService::isSuccess(reply);
            // Tested before isOnTop, since a page that has been left has nothing to pop and no
            // message to show.
            if (m_left) {
                qCInfo(lcLesseeForm) << "a lessee request answered after its page closed; ignored";
                return;
            }
            if (isOnTop()) {
                showOutcome(deleting, reply);
                return;
            }
            // Another screen opened over this one: the outcome waits until this one is back on
            // top, so a save that went through is never offered again.
            qCInfo(lcLesseeForm) << "a lessee request answered under another screen; shown later";
            // The reply is captured by value because the reference is only good during this
            // callback, while the outcome may be shown much later.
            m_whenOnTop = [this, deleting, reply] { showOutcome(deleting, reply); };
        });
}

void LesseeFormState::showOutcome(bool deleting, const Json& reply)
{
    if (ApiService::isSuccess(reply)) {
        // The true is the page's result for whoever opened it. A failure does not pop, so the
        // entries stay on screen for another try.
        m_navigator->pop(true);
        m_messageBar->show(deleting ? QStringLiteral("Lessee deleted successfully!") : savedText(),
                           MessageBar::Kind::Success);
        return;
    }
    const QString message = ApiService::message(reply).value_or(QStringLiteral("unknown error"));
    m_messageBar->show(deleting ? QStringLiteral("Failed to delete lessee: ") + message
                                : saveFailedText(message),
                       MessageBar::Kind::Failure);
}
