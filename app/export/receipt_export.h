#pragma once

#include "file_export.h"

#include <functional>

// A receipt's save: the dialog's choice goes to the screen that holds the payment, which writes
// the PDF and says how it went. The screen says which payment before the dialog opens.
class ReceiptExport : public FileExport
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page makes its own receipt export")

public:
    // The suggested file name of the chosen payment's receipt.
    using Namer = std::function<QString()>;
    // Writes the receipt to a local path; an empty path is a choice that was refused.
    using Writer = std::function<void(const QString& path)>;

    ReceiptExport(Namer namer, Writer writer, QObject* parent = nullptr);

    QString suggestedName() const override;
    void exportTo(const QUrl& target) override;

private:
    Namer m_namer;
    Writer m_writer;
};
