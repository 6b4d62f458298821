/*
 * Builds a rent receipt as HTML and prints it to a PDF. contentFor() gathers the values, html()
 * lays them out as rich text, and writePdf() renders that text through QTextDocument into a
 * QSaveFile, adding a VOID mark when the payment was voided. title() heads both the page and the
 * PDF's metadata. suggestedFileName() and suggestedPath() need only the payment and write nothing.
 */
#include "receipt.h"

#include "models/money.h"
#include "models/rent_ledger.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>

namespace receipt {
namespace {

// Escapes both parts itself, so callers pass plain text; text escaped beforehand would show its
// entities in print.
QString row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td class=\"label\" width=\"30%\">%1</td><td>%2</td></tr>")
        .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

QString orDash(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

Content contentFor(const Payment& payment, const QString& lesseeName, const QString& unit,
                   const Property& property, const QString& landlordName,
                   const QString& currencyCode, std::optional<qint64> arrearsAfter)
{
    // The payment's own copy wins over the current record, so a receipt printed again after a
    // property was renamed keeps the name stored with the payment. A copy made of blanks also wins
    // and then prints as a dash.
    auto either = [](const QString& own, const QString& record) {
        return own.isEmpty() ? record : own;
    };
    Content c;
    c.payment = payment;
    c.landlordName = landlordName;
    c.lesseeName = either(payment.lesseeName, lesseeName);
    c.unit = either(payment.unitInfo, unit);
    c.propertyName = either(payment.propertyName, property.propertyName);
    c.address = either(payment.propertyAddress, property.address);
    c.currencyCode = currencyCode;
    c.arrearsAfter = arrearsAfter;
    return c;
}

QString suggestedPath(const Payment& payment)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(suggestedFileName(payment));
}

QString title(const Payment& payment)
{
    return payment.movedRenewal() ? QStringLiteral("Rent receipt")
                                  : QStringLiteral("Part-payment receipt");
}

QString html(const Content& c)
{
    const Payment& p = c.payment;
    const QString amount = money::formatMinor(p.amountMinor, c.currencyCode);
    // %2 stands twice in the first pattern and both places take the renewal date after the
    // payment; a part payment moves no renewal and shows only the date before it.
    const QString period = p.movedRenewal() ? QStringLiteral("%1 \u2192 %2 (paid to %2)")
                                                  .arg(rentledger::dayText(p.renewalBefore),
                                                       rentledger::dayText(p.renewalAfter))
                                            : QStringLiteral("No whole period: renewal stays on %1")
                                                  .arg(rentledger::dayText(p.renewalBefore));

    QString text;
    text += QStringLiteral("<html><head><style>"
                           "h1 { font-size: 20pt; margin-bottom: 2pt; }"
                           "p.number { font-size: 12pt; color: #444444; }"
                           "p.void { font-size: 12pt; color: #B00020; font-weight: bold; }"
                           "td { font-size: 11pt; vertical-align: top; }"
                           "td.label { color: #555555; font-weight: bold; }"
                           "p.amount { font-size: 16pt; font-weight: bold; margin-top: 10pt; }"
                           "p.words { font-size: 11pt; font-style: italic; }"
                           "</style></head><body>");
    text += QStringLiteral("<h1>%1</h1>").arg(title(p).toHtmlEscaped());
    text += QStringLiteral("<p class=\"number\">Receipt number %1</p>")
                .arg(p.receiptNumber.toHtmlEscaped());
    if (p.voided) {
        text += QStringLiteral("<p class=\"void\">VOID: %1</p>")
                    .arg(orDash(p.voidReason).toHtmlEscaped());
    }
    text += QStringLiteral("<p class=\"amount\">%1</p>").arg(amount.toHtmlEscaped());
    text += QStringLiteral("<p class=\"words\">%1</p>")
                .arg(money::amountInWords(p.amountMinor).toHtmlEscaped());
    // Cell padding as attributes: the rich text engine ignores it in style sheets.
    text += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">");
    text += row(QStringLiteral("Date paid"), rentledger::dayText(p.paidOn));
    text += row(QStringLiteral("Received by"), orDash(c.landlordName));
    text += row(QStringLiteral("Received from"), orDash(c.lesseeName));
    text += row(QStringLiteral("Property"), orDash(c.propertyName));
    text += row(QStringLiteral("Address"), orDash(c.address));
    text += row(QStringLiteral("Unit"), orDash(c.unit));
    text += row(QStringLiteral("Method"), orDash(p.method));
    text += row(QStringLiteral("Reference"), orDash(p.reference));
    text += row(QStringLiteral("Period covered"), period);
    text += row(QStringLiteral("Credit after"), money::formatMinor(p.creditAfter, c.currencyCode));
    // An absent value leaves the row out, while arrears of zero still print a row.
    if (c.arrearsAfter)
        text += row(QStringLiteral("Arrears after"),
                    money::formatMinor(*c.arrearsAfter, c.currencyCode));
    if (!p.note.trimmed().isEmpty())
        text += row(QStringLiteral("Note"), p.note);
    text += QStringLiteral("</table></body></html>");
    return text;
}

QString suggestedFileName(const Payment& payment)
{
    // Characters other than letters, digits, hyphen and underscore are dropped, so R/2026-014
    // gives Receipt R2026-014.pdf; if nothing is left, the payment's id names the file.
    QString number;
    for (const QChar c : payment.receiptNumber) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            number += c;
    }
    return QStringLiteral("Receipt %1.pdf")
        .arg(number.isEmpty() ? QString::number(payment.id) : number);
}

bool writePdf(const Content& content, const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // on the way leaves an earlier receipt at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The block ends the writer before commit(), since it writes to the file through a
        // pointer. The document is declared after the writer it measures against, so it is
        // destroyed first.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(title(content.payment) + u' ' + content.payment.receiptNumber);
        writer.setCreator(QStringLiteral("Domivo"));

        QTextDocument document;
        // Letters stay letters: a ligature ("fi" as one glyph) would leave "ﬁve" in the PDF's
        // text, and a search for "five" would miss it.
        QFont font = document.defaultFont();
        font.setStyleStrategy(QFont::PreferNoShaping);
        document.setDefaultFont(font);
        // Laid out for the PDF's resolution, so point sizes print at their size.
        document.documentLayout()->setPaintDevice(&writer);
        document.setHtml(html(content));
        // The area inside the margins in the writer's own pixels. Only its size is used below,
        // because the painter's origin already lies at the top left inside the margins.
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        document.setPageSize(page.size());
        document.setTextWidth(page.width());

        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("the PDF could not be started");
            // Drops what was written so far; returning without commit() keeps the target
            // untouched.
            file.cancelWriting();
            return false;
        }
        document.drawContents(&painter, QRectF(QPointF(0, 0), QSizeF(page.size())));
        if (content.payment.voided) {
            // VOID across the page, under 30 degrees, the text still readable through it.
            painter.save();
            // Moves the origin to the middle of the page first, so that the rotation turns about
            // that point; the negative angle makes the word rise to the right.
            painter.translate(page.width() / 2.0, page.height() / 2.0);
            painter.rotate(-30);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setBold(true);
            font.setPixelSize(page.width() / 4);
            painter.setFont(font);
            painter.setPen(QColor(176, 0, 32, 110));
            // Centred on the new origin: for a page 5600 wide it runs from -5600 to 5600 across
            // and from -1400 to 1400 down, so the word, set at 1400 pixels, has room on one line.
            const QRectF box(-page.width(), -page.width() / 4.0, 2.0 * page.width(),
                             page.width() / 2.0);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("VOID"));
            painter.restore();
        }
        // Finishes the PDF while the writer still exists.
        painter.end();
    }
    // Also fails when an earlier write failed, so a full disk is reported here.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace receipt
