#pragma once

#include "server_process.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

// A landlord's rent book on the real server, added through the ordinary actions.
struct SeededBook
{
    struct Lease
    {
        QString property; // property name; properties are added in order of first mention
        QString lessee;
        QDate renewal;
    };
    QString email;
    QString password;
    QString token;
    QHash<QString, QString> propertyIds; // by property name
    QString error;                       // empty when every action succeeded
};

// Signs the landlord up and adds the properties and lessees the leases name.
[[nodiscard]] SeededBook seedRentBook(const ServerProcess& server, const QString& email,
                                      const QList<SeededBook::Lease>& leases);
