/*
 * Declares the state behind a login form: two editable texts, an error for each and a busy flag,
 * all read by the view through properties. Errors change only when a login is attempted, not while
 * typing, and busy stays true from the request until its answer.
 */
#pragma once

#include "pages/page_state.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AuthService;
class MessageBar;
class Navigator;
class UrlLauncher;

// Signing in with e-mail address and password.
class LoginPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit LoginPageState(QObject* parent = nullptr);

    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString& email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString& password);
    [[nodiscard]] QString emailError() const { return m_emailError; }
    [[nodiscard]] QString passwordError() const { return m_passwordError; }
    [[nodiscard]] bool busy() const { return m_busy; }

    Q_INVOKABLE void _login();
    Q_INVOKABLE void _launchUrl();
    Q_INVOKABLE void openSignup();

signals:
    void emailChanged();
    void passwordChanged();
    // Covers both error texts, so a binding to either is evaluated again after every validation.
    void errorsChanged();
    void busyChanged();

protected:
    void attached(AppServices& app) override;

private:
    [[nodiscard]] bool validate();
    void setBusy(bool busy);

    // Borrowed from the application and null until attached has run, so no action may be called
    // before it.
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
    UrlLauncher* m_urls = nullptr;
    QUrl m_supportUrl;

    QString m_email;
    QString m_password;
    QString m_emailError;
    QString m_passwordError;
    bool m_busy = false;
};
