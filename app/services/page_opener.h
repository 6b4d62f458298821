#pragma once

#include "open_target.h"

#include <QLoggingCategory>
#include <QObject>

class ApiService;
class AuthService;
class Navigator;

Q_DECLARE_LOGGING_CATEGORY(lcOpener)

// Opens a page that another process or a notification asked for. The property detail page
// needs the whole property record, so its id is looked up in the landlord's property list (one
// request); an id that is not theirs opens the home page instead. Signed out, nothing opens: the
// login page is what shows.
class PageOpener : public QObject
{
    Q_OBJECT

public:
    PageOpener(ApiService* api, AuthService* auth, Navigator* navigator, QObject* parent = nullptr);

    void open(const OpenTarget& target);

private:
    void openHome();

    ApiService* m_api;
    AuthService* m_auth;
    Navigator* m_navigator;
    int m_request = 0; // a newer request wins
};
