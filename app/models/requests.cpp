#include "requests.h"

#include "wire_keys.h"

namespace requests {

Json getProperties(const std::optional<QString>& userEmail)
{
    Json request = Json::object();
    request[keys::action] = actions::getProperties;
    request[keys::userEmail] = userEmail ? Json(userEmail->toStdString()) : Json(nullptr);
    return request;
}

Json getLessees(const QString& propertyId)
{
    Json request = Json::object();
    request[keys::action] = actions::getLessees;
    request[keys::propertyId] = propertyId.toStdString();
    return request;
}

} // namespace requests
