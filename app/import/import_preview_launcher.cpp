#include "import_preview_launcher.h"

#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/routes.h"
#include "services/api_service.h"
#include "services/message_bar.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcImportLauncher, "domivo.import.launcher")

ImportLauncher::ImportLauncher(Services services, std::function<Property()> property,
                               QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_property(std::move(property))
{}

void ImportLauncher::openFile(const QUrl& file)
{
    if (!m_supported || file.isEmpty())
        return;
    routes::openImportPreview(*m_services.navigator, file, m_property(), this,
                              [this](const ImportOutcome& outcome) { finished(outcome); });
}

void ImportLauncher::finished(const ImportOutcome& outcome)
{
    switch (outcome.kind) {
    case ImportOutcome::Kind::Cancelled:
        return;
    case ImportOutcome::Kind::Unsupported:
        setUnsupported();
        return;
    case ImportOutcome::Kind::Imported:
        break;
    }
    m_batchId = outcome.batchId;
    m_lastText = outcome.text();
    emit changed();
    emit bookChanged();
    if (m_batchId <= 0) {
        m_services.messageBar->show(m_lastText, MessageBar::Kind::Success);
        return;
    }
    QPointer<ImportLauncher> self(this);
    m_services.messageBar->show(m_lastText, MessageBar::Kind::Success,
                                {QStringLiteral("Undo import"), [self] {
                                     if (self)
                                         self->undo();
                                 }});
}

void ImportLauncher::undo()
{
    if (!canUndo() || m_undoing)
        return;
    m_undoing = true;
    emit changed();
    const qint64 batch = m_batchId;
    m_services.api->postTyped(
        QLatin1String(endpoints::lessees), requests::undoImport(batch), this,
        [this, batch](ApiService::Transport transport, const Json& reply) {
            m_undoing = false;
            if (ApiService::isUnknownAction(transport, reply)) {
                setUnsupported();
                return;
            }
            const QString message = ApiService::message(reply).value_or(QString());
            if (!ApiService::isSuccess(reply)) {
                // The server's refusal names the lessee that was paid or changed since.
                qCInfo(lcImportLauncher).noquote() << "undo refused:" << message;
                emit changed();
                m_services.messageBar->show(
                    transport == ApiService::Transport::Failed
                        ? QStringLiteral("Could not undo the import: %1").arg(message)
                        : message,
                    MessageBar::Kind::Failure);
                return;
            }
            if (batch == m_batchId) {
                m_batchId = 0;
                m_lastText.clear();
            }
            emit changed();
            emit bookChanged();
            m_services.messageBar->show(message.isEmpty() ? QStringLiteral("Import undone")
                                                          : message,
                                        MessageBar::Kind::Success);
        });
}

void ImportLauncher::setUnsupported()
{
    qCInfo(lcImportLauncher) << "the server does not know the import; its entry points hide";
    m_supported = false;
    emit changed();
    m_services.messageBar->show(QLatin1String(kUnsupportedText), MessageBar::Kind::Failure);
}
