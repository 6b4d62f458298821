/*
 * Declares the state behind a sign-up form: four texts, an error for each, two switches that hide
 * the password fields, and a busy flag. The texts share one setter path and one signal, and so do
 * the errors and the switches, so a change to one makes bindings to its whole group evaluate
 * again. Errors are set when the form is submitted, not while typing.
 */
#pragma once

#include "pages/page_state.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AuthService;
class MessageBar;
class Navigator;
class NotificationService;
class UrlLauncher;

// Creating an account: full name, e-mail address and password twice. A created account is
// logged in at once, greeted with a desktop notification and led to the account-created screen.
class SignupPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY fieldsChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(QString confirmationError READ confirmationError NOTIFY errorsChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool confirmationHidden READ confirmationHidden WRITE setConfirmationHidden NOTIFY
                   hiddenChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // The messages are public constants, so code outside the class can refer to the same wording.
    static constexpr auto kMismatch = "Passwords do not match";
    // Shown for every refused sign-up: the callback receives only a bool, so the cause is not
    // known and the text can only suggest one.
    static constexpr auto kFailure = "Failed to create account. Email may already exist.";
    static constexpr auto kCreated = "Account created successfully!";

    explicit SignupPageState(QObject* parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    // Passes the member by reference to set, which compares, stores and signals. A new text field
    // needs only such a line, its getter and its property.
    void setName(const QString& value) { set(m_name, value); }
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString& value) { set(m_email, value); }
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString& value) { set(m_password, value); }
    [[nodiscard]] QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString& value) { set(m_confirmation, value); }
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString emailError() const { return m_emailError; }
    [[nodiscard]] QString passwordError() const { return m_passwordError; }
    [[nodiscard]] QString confirmationError() const { return m_confirmationError; }
    [[nodiscard]] bool passwordHidden() const { return m_passwordHidden; }
    // Hiding is a matter of display: the password text and its validation do not depend on it.
    void setPasswordHidden(bool hidden);
    [[nodiscard]] bool confirmationHidden() const { return m_confirmationHidden; }
    void setConfirmationHidden(bool hidden);
    [[nodiscard]] bool busy() const { return m_busy; }

    // "Create Account" and Enter in the confirmation field.
    Q_INVOKABLE void _signup();
    Q_INVOKABLE void _launchUrl();
    // "Already have an account? Login up".
    Q_INVOKABLE void openLogin();

signals:
    // Does not say which field changed; a listener that needs to know has to compare the values.
    void fieldsChanged();
    // Sent after every validation, even when no text differs from before.
    void errorsChanged();
    void hiddenChanged();
    void busyChanged();

protected:
    void attached(AppServices& app) override;

private:
    void set(QString& field, const QString& value);
    // Fills all four error texts and returns true only when each is empty. It does not compare the
    // passwords.
    [[nodiscard]] bool validate();
    void setBusy(bool busy);

    // Borrowed from the application and null until attached has run; this class deletes none of
    // them.
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
    NotificationService* m_notifications = nullptr;
    UrlLauncher* m_urls = nullptr;
    QUrl m_supportUrl;

    QString m_name;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    // An empty error text means that the field passed, or has not been checked yet.
    QString m_nameError;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmationError;
    // Both fields start hidden and are switched independently, so showing one does not reveal the
    // other.
    bool m_passwordHidden = true;
    bool m_confirmationHidden = true;
    // True from the request until its answer; _signup returns at once while it is set.
    bool m_busy = false;
};
