#pragma once

#include "export/file_export.h"

#include <QByteArray>
#include <QString>
#include <functional>

class MessageBar;

// "Save problem rows…": the rows of a preview that will not import, as a CSV file of their own
// (the file's columns and a last one saying why), through the save dialog of the exports.
class ImportProblemsExport : public FileExport
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The preview makes its own")

public:
    // `bytes` makes the file when it is saved; `stem` names it ("tenants" -> "tenants
    // problems.csv").
    ImportProblemsExport(MessageBar* messageBar, std::function<QByteArray()> bytes,
                         std::function<QString()> stem, std::function<int()> rows,
                         QObject* parent = nullptr);

    QString suggestedName() const override;
    void exportTo(const QUrl& target) override;

private:
    MessageBar* m_messageBar;
    std::function<QByteArray()> m_bytes;
    std::function<QString()> m_stem;
    std::function<int()> m_rows;
};
