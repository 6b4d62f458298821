/*
 * Fills a running server through its API with a landlord account, properties and lessees, and
 * returns the credentials and property ids for the test to use. The order matters: the sign-up
 * precedes the login, the login gives the token that the later calls carry, and a property must
 * exist before its lessee. The first refusal ends the seeding, with the reason in book.error and
 * whatever was filled in so far still in the book.
 */
#include "rent_book_seed.h"

#include "models/property.h"
#include "services/api_service.h"

SeededBook seedRentBook(const ServerProcess& server, const QString& email,
                        const QList<SeededBook::Lease>& leases)
{
    SeededBook book;
    book.email = email;
    book.password = QStringLiteral("pass word 1");
    if (!server.signUp(email, book.password, QStringLiteral("Landlord"))) {
        book.error = QStringLiteral("sign-up refused");
        return book;
    }
    book.token = server.logIn(email, book.password);
    for (const SeededBook::Lease& lease : leases) {
        // Leases that name the same property share it: leases on A, A and B add two properties and
        // three lessees.
        if (!book.propertyIds.contains(lease.property)) {
            const Json added = server.call(QStringLiteral("properties.php"),
                                           Json{{"action", "add_property"},
                                                {"user_email", email.toStdString()},
                                                {"property_type", "Apartment"},
                                                {"property_name", lease.property.toStdString()},
                                                {"renewal_period", "Monthly"},
                                                {"renewal_amount", 900},
                                                {"address", "1 Quay"}},
                                           book.token);
            if (!ApiService::isSuccess(added)) {
                book.error = QString::fromStdString(added.dump());
                return book;
            }
            // The new property's id is taken from the server's list, looked up by name.
            const Json listed =
                server.call(QStringLiteral("properties.php"),
                            Json{{"action", "get_properties"}, {"user_email", email.toStdString()}},
                            book.token);
            const auto properties = propertiesFromList(listed.value("properties", Json()));
            // The whole list is entered each time; known names simply get their id again. A list
            // that could not be parsed counts as empty and enters nothing.
            for (const Property& p : properties.value_or(QList<Property>()))
                book.propertyIds.insert(p.propertyName, p.id);
        }
        // The lease's single renewal date serves as both the due date and the renewal date, sent
        // as ISO text.
        const Json added =
            server.call(QStringLiteral("lessees.php"),
                        Json{{"action", "add_lessee"},
                             {"property_id", book.propertyIds.value(lease.property).toStdString()},
                             {"name", lease.lessee.toStdString()},
                             {"occupation", ""},
                             {"phone", "555"},
                             {"email", ""},
                             {"unit_info", "Flat"},
                             {"note", ""},
                             {"rent_due_date", lease.renewal.toString(Qt::ISODate).toStdString()},
                             {"renewal_date", lease.renewal.toString(Qt::ISODate).toStdString()}},
                        book.token);
        if (!ApiService::isSuccess(added)) {
            // The whole reply is kept as the error, so a failing test shows what the server said.
            book.error = QString::fromStdString(added.dump());
            return book;
        }
    }
    return book;
}
