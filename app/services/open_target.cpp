/*
 * Translates a page to open into the texts that cross process borders, and reads them back. For a
 * valid id, fromPayload undoes toPayload exactly. isValidPropertyId is applied on the reading
 * side; the writers emit whatever id the record holds.
 */
#include "open_target.h"

namespace {
constexpr auto kHomePayload = "home";
constexpr auto kPropertyPrefix = "property:";
constexpr qsizetype kMaxIdLength = 64;
} // namespace

bool OpenTarget::isValidPropertyId(const QString& id)
{
    // Never a leading '-': an id must not be mistaken for an option on a command line.
    if (id.isEmpty() || id.size() > kMaxIdLength || id.front() == u'-')
        return false;
    for (const QChar c : id) {
        // Compared by ASCII ranges, since QChar::isLetter would also accept letters such as é.
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
                        (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QString OpenTarget::toPayload() const
{
    return kind == Kind::Home ? QLatin1String(kHomePayload)
                              : QLatin1String(kPropertyPrefix) + propertyId;
}

std::optional<OpenTarget> OpenTarget::fromPayload(const QString& payload)
{
    if (payload == QLatin1String(kHomePayload))
        return home();
    if (payload.startsWith(QLatin1String(kPropertyPrefix))) {
        // "property:42" leaves "42"; a bare "property:" leaves an empty id, which the check below
        // refuses.
        const QString id = payload.mid(qsizetype(qstrlen(kPropertyPrefix)));
        if (isValidPropertyId(id))
            return property(id);
    }
    return std::nullopt;
}

QStringList OpenTarget::toArguments() const
{
    if (kind == Kind::Home)
        return {QLatin1String(kHomeOption)};
    return {QLatin1String(kPropertyOption), propertyId};
}
