#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class Navigator;
struct ImportOutcome;
struct Lessee;
struct Property;

// Typed ways to open the screens that take arguments: the argument names and types a view
// expects are written here once instead of as maps at every call site.
namespace routes {

// Runs once the opened screen has closed; saved: it ended with a change to the data.
using OnClosed = std::function<void(bool saved)>;

void openPropertyDetail(Navigator& navigator, const Property& property);
// onClosed runs only while context lives.
void openAddProperty(Navigator& navigator, QObject* context, OnClosed onClosed);
void openAddLessee(Navigator& navigator, const Property& property, QObject* context,
                   OnClosed onClosed);
void openUpdateLessee(Navigator& navigator, const Lessee& lessee, const Property& property,
                      QObject* context, OnClosed onClosed);
// The payments of one lessee of the property.
void openLesseePayments(Navigator& navigator, const Lessee& lessee, const Property& property,
                        QObject* context, OnClosed onClosed);
// The payments of every lessee of the property.
void openPropertyPayments(Navigator& navigator, const Property& property, QObject* context,
                          OnClosed onClosed);

// The lessees who need attention across every property.
void openAttention(Navigator& navigator, QObject* context, OnClosed onClosed);

// The preview of a CSV import of the chosen file: the property's lessees, or with an empty
// property a whole portfolio. onClosed gets how it ended (a back press: cancelled).
using OnImportClosed = std::function<void(const ImportOutcome& outcome)>;
void openImportPreview(Navigator& navigator, const QUrl& file, const Property& property,
                       QObject* context, OnImportClosed onClosed);

} // namespace routes
