/*
 * Converts the user record to and from its stored JSON and moves the session through sign-in,
 * refresh and sign-out. begin and end raise the generation, which makes earlier work stale; renew
 * does not, as the same person stays signed in.
 */
#include "session.h"

#include "models/wire_keys.h"

namespace {

// An absent member and one of another type, such as a number, both give a null QString.
QString textMember(const Json& record, const char* name)
{
    const auto it = record.find(name);
    return it != record.end() && it->is_string()
               ? QString::fromStdString(it->get_ref<const std::string&>())
               : QString();
}

} // namespace

std::optional<UserRecord> UserRecord::fromJson(const Json& record)
{
    if (!record.is_object())
        return std::nullopt;
    UserRecord user;
    if (const auto it = record.find(keys::id); it != record.end())
        user.id = *it;
    user.name = textMember(record, keys::name);
    user.email = textMember(record, keys::userEmail);
    user.currency = textMember(record, keys::currency);
    user.createdAt = textMember(record, keys::createdAt);
    return user;
}

Json UserRecord::toJson() const
{
    Json record = Json::object();
    // Left out when null, as fromJson leaves the id null when the member is absent.
    if (!id.is_null())
        record[keys::id] = id;
    record[keys::name] = name.toStdString();
    record[keys::userEmail] = email.toStdString();
    record[keys::currency] = currency.toStdString();
    if (!createdAt.isEmpty())
        record[keys::createdAt] = createdAt.toStdString();
    return record;
}

QString UserRecord::currencyCode() const
{
    return currency.isEmpty() ? QStringLiteral("USD") : currency;
}

void Session::begin(QString email, UserRecord user, QString token)
{
    ++m_generation;
    m_email = std::move(email);
    m_user = std::move(user);
    m_token = std::move(token);
}

void Session::renew(UserRecord user, QString token)
{
    // m_email keeps the address of the sign-in even if the new record carries another.
    m_user = std::move(user);
    m_token = std::move(token);
}

void Session::end()
{
    ++m_generation;
    m_email.reset();
    m_user.reset();
    m_token.clear();
}
