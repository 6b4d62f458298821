#pragma once

#include <QMetaType>
#include <QString>

// How an import preview ended, as it hands it back to the page that opened it.
struct ImportOutcome
{
    enum class Kind {
        Cancelled,   // closed without importing
        Imported,    // the server imported the batch
        Unsupported, // the server does not know the import: an older one
    };
    Kind kind = Kind::Cancelled;
    qint64 batchId = 0;
    int imported = 0;
    int updated = 0;
    int skipped = 0;
    int propertiesCreated = 0;
    bool portfolio = false; // properties with their lessees, not one property's lessees

    // "Imported 212 lessees, updated 5, skipped 0" (and ", 3 new properties" for a portfolio).
    [[nodiscard]] QString text() const;
};
Q_DECLARE_METATYPE(ImportOutcome)
