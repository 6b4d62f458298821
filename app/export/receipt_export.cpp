/*
 * Hands a save dialog's name request and chosen location to two callbacks; without them the name
 * is empty and nothing is written.
 */
#include "receipt_export.h"

ReceiptExport::ReceiptExport(Namer namer, Writer writer, QObject* parent)
    : FileExport({QStringLiteral("Save receipt as PDF"), QStringLiteral("PDF files"),
                  QStringLiteral("pdf")},
                 parent)
    , m_namer(std::move(namer))
    , m_writer(std::move(writer))
{}

QString ReceiptExport::suggestedName() const
{
    return m_namer ? m_namer() : QString();
}

void ReceiptExport::exportTo(const QUrl& target)
{
    // A target without a path still reaches the writer, as an empty string.
    if (m_writer)
        m_writer(targetPath(target).value_or(QString()));
}
