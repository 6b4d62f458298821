/*
 * Turns each typed call into one push on the Navigator: a screen name, a map of arguments and,
 * where the caller wants to hear back, a result handler. Models go into the map as QVariant
 * copies, so a later change to the caller's object does not reach the map. The handler translates
 * the untyped QVariant a screen ends with into the caller's own type, a bool or an ImportOutcome.
 * Nothing is kept here between calls.
 */
#include "routes.h"

#include "import/import_preview_outcome.h"
#include "models/lessee.h"
#include "models/property.h"
#include "screens.h"
#include "services/navigator.h"

namespace routes {
namespace {

// Adapts a saved/not saved callback to the Navigator's untyped result.
Navigator::ResultHandler closed(OnClosed onClosed)
{
    // An empty std::function throws when called, so it becomes an empty handler instead of being
    // wrapped.
    if (!onClosed)
        return {};
    return [onClosed = std::move(onClosed)](const QVariant& result) {
        // An invalid QVariant differs from true, so a screen that ends without a result reports
        // saved = false.
        onClosed(result == QVariant(true));
    };
}

} // namespace

void openPropertyDetail(Navigator& navigator, const Property& property)
{
    // The map's keys are plain strings: the compiler does not notice when one no longer matches
    // the name the view expects. No context or handler is given, so the caller does not learn of
    // the closing.
    navigator.push(QLatin1String(screens::PropertyDetailPage),
                   {{QStringLiteral("property"), QVariant::fromValue(property)}}, nullptr, {});
}

void openAddProperty(Navigator& navigator, QObject* context, OnClosed onClosed)
{
    navigator.push(QLatin1String(screens::AddPropertyPage), {}, context,
                   closed(std::move(onClosed)));
}

void openAddLessee(Navigator& navigator, const Property& property, QObject* context,
                   OnClosed onClosed)
{
    navigator.push(QLatin1String(screens::AddLesseePage),
                   {{QStringLiteral("property"), QVariant::fromValue(property)}}, context,
                   closed(std::move(onClosed)));
}

void openUpdateLessee(Navigator& navigator, const Lessee& lessee, const Property& property,
                      QObject* context, OnClosed onClosed)
{
    navigator.push(QLatin1String(screens::UpdateLessee),
                   {{QStringLiteral("lessee"), QVariant::fromValue(lessee)},
                    {QStringLiteral("property"), QVariant::fromValue(property)}},
                   context, closed(std::move(onClosed)));
}

void openLesseePayments(Navigator& navigator, const Lessee& lessee, const Property& property,
                        QObject* context, OnClosed onClosed)
{
    // Shares its screen with openPropertyPayments; only the lessee passed tells the two uses
    // apart.
    navigator.push(QLatin1String(screens::PaymentsPage),
                   {{QStringLiteral("lessee"), QVariant::fromValue(lessee)},
                    {QStringLiteral("property"), QVariant::fromValue(property)}},
                   context, closed(std::move(onClosed)));
}

void openPropertyPayments(Navigator& navigator, const Property& property, QObject* context,
                          OnClosed onClosed)
{
    // A lessee without an id: every lessee of the property.
    navigator.push(QLatin1String(screens::PaymentsPage),
                   {{QStringLiteral("lessee"), QVariant::fromValue(Lessee())},
                    {QStringLiteral("property"), QVariant::fromValue(property)}},
                   context, closed(std::move(onClosed)));
}

void openAttention(Navigator& navigator, QObject* context, OnClosed onClosed)
{
    navigator.push(QLatin1String(screens::AttentionPage), {}, context, closed(std::move(onClosed)));
}

void openImportPreview(Navigator& navigator, const QUrl& file, const Property& property,
                       QObject* context, OnImportClosed onClosed)
{
    Navigator::ResultHandler handler;
    if (onClosed)
        handler = [onClosed = std::move(onClosed)](const QVariant& result) {
            // The type must match exactly, without conversion; any other result, an invalid one
            // included, arrives as a default ImportOutcome.
            onClosed(result.metaType() == QMetaType::fromType<ImportOutcome>()
                         ? result.value<ImportOutcome>()
                         : ImportOutcome{});
        };
    navigator.push(QLatin1String(screens::ImportPreviewPage),
                   {{QStringLiteral("file"), file},
                    {QStringLiteral("property"), QVariant::fromValue(property)}},
                   context, std::move(handler));
}

} // namespace routes
