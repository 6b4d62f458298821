#pragma once

#include "services/open_target.h"

#include <QLoggingCategory>
#include <QObject>

class ApiService;
class AuthService;
class Clock;
class Navigator;

Q_DECLARE_LOGGING_CATEGORY(lcRouter)

// The one place where requests from outside the window (a notification's click, a second launch
// handing over, the headless check's "open property") become screens. It never discards what the
// user has typed: with a form holding unsaved input on the stack, the target opens on top of it
// instead of replacing the stack.
//
// The property page needs the whole property record, so its id is looked up in the landlord's
// property list (one request); an id that is not theirs opens the home page instead. Signed out,
// nothing opens: the login page is what shows.
class Router : public QObject
{
    Q_OBJECT

public:
    // The clock gives the day the property's ledger figures are asked for; without one the
    // server's day counts.
    Router(ApiService* api, AuthService* auth, Navigator* navigator, const Clock* clock = nullptr,
           QObject* parent = nullptr);

    void open(const OpenTarget& target);

private:
    void openHome();

    ApiService* m_api;
    AuthService* m_auth;
    Navigator* m_navigator;
    const Clock* m_clock;
    int m_request = 0; // a newer request wins
};
