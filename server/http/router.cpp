#include "http/router.h"

namespace domivo::server {

Target resolveTarget(std::string_view target)
{
    const auto query = target.find('?');
    const auto path = target.substr(0, query);
    if (path == "/domivo/zelto/auth.php") {
        return Target::Auth;
    }
    if (path == "/domivo/zelto/properties.php") {
        return Target::Properties;
    }
    if (path == "/domivo/zelto/lessees.php") {
        return Target::Lessees;
    }
    if (path == "/domivo/contact.html") {
        return Target::Contact;
    }
    return Target::Unknown;
}

} // namespace domivo::server
