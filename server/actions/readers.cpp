/*
 * Fills a plain struct from a request, one reader call per member, joined with &&. The first call
 * that fails ends the chain, so later members are neither checked nor read and out counts only
 * when the result is true.
 */
#include "actions/readers.h"

#include <string_view>

namespace domivo::server {
namespace {

// readProperty passes these lists to choice by index, so an entry added here is not accepted until
// the call there names it too.
constexpr std::string_view kPropertyTypes[] = {"House", "Apartment", "Vehicle"};
constexpr std::string_view kPeriods[] = {"Daily", "Monthly", "Quarterly", "Yearly"};

} // namespace

bool readLessee(RequestReader& f, LesseeFields& out)
{
    using namespace limits;
    return f.text("name", {kLesseeName}, out.name) &&
           f.text("occupation", {kOccupation}, out.occupation) &&
           f.text("phone", {kPhone}, out.phone) && f.text("email", {kEmail}, out.email) &&
           f.text("unit_info", {kUnitInfo}, out.unitInfo) &&
           f.text("note", {kNote, true}, out.note) && f.date("rent_due_date", out.rentDueDate) &&
           f.date("renewal_date", out.renewalDate);
}

bool readProperty(RequestReader& f, PropertyFields& out)
{
    using namespace limits;
    return f.choice("property_type", {kPropertyTypes[0], kPropertyTypes[1], kPropertyTypes[2]},
                    out.propertyType) &&
           f.text("property_name", {kPropertyName}, out.propertyName) &&
           f.choice("renewal_period", {kPeriods[0], kPeriods[1], kPeriods[2], kPeriods[3]},
                    out.renewalPeriod) &&
           f.amount("renewal_amount", out.renewalAmount) &&
           f.text("address", {kAddress, true}, out.address);
}

} // namespace domivo::server
