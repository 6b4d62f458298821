/*
 * Opens the import preview for a page, reports how it ended and takes the page's last import back.
 * openFile() hands finished() to the preview as its callback; finished() stores a batch in the
 * shared ImportHistory, and undo() reads it from there again. The history and the signed-in user
 * both decide what can be undone, so a change of either is passed on as changed(). Once the server
 * answers that it does not know the action, setUnsupported() turns both entry points off.
 */
#include "import_preview_launcher.h"

#include "import_history.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/routes.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcImportLauncher, "domivo.import.launcher")

ImportLauncher::ImportLauncher(Services services, std::function<Property()> property,
                               QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_property(std::move(property))
{
    connect(m_services.history, &ImportHistory::changed, this, &ImportLauncher::changed);
    connect(m_services.auth, &AuthService::userChanged, this, &ImportLauncher::changed);
}

QString ImportLauncher::pageKey() const
{
    // Asks for the property at each call, so the key follows the page's current property instead
    // of the one it had at construction.
    return m_property().id;
}

QString ImportLauncher::owner() const
{
    return m_services.auth->currentEmailText();
}

qint64 ImportLauncher::lastBatchId() const
{
    const ImportHistory::Entry* last = m_services.history->last(pageKey(), owner());
    return last ? last->batchId : 0;
}

QString ImportLauncher::lastImportText() const
{
    const ImportHistory::Entry* last = m_services.history->last(pageKey(), owner());
    return last ? last->text : QString();
}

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
    const QString text = outcome.text();
    // Without a positive batch id there is nothing to undo: the import is still announced and the
    // list refreshed, but no entry is stored and no undo offered.
    if (outcome.batchId > 0)
        m_services.history->remember(pageKey(), {owner(), outcome.batchId, text});
    emit bookChanged();
    if (outcome.batchId <= 0) {
        m_services.messageBar->show(text, MessageBar::Kind::Success);
        return;
    }
    // The message can outlive the page, so its action holds a guarded pointer and does nothing
    // once the launcher is gone.
    QPointer<ImportLauncher> self(this);
    m_services.messageBar->show(text, MessageBar::Kind::Success,
                                {QStringLiteral("Undo import"), [self] {
                                     if (self)
                                         self->undo();
                                 }});
}

void ImportLauncher::undo()
{
    // One undo at a time: a second call before the reply returns here.
    if (!canUndo() || m_undoing)
        return;
    m_undoing = true;
    emit changed();
    // Fixed before the request goes out: if a newer import is remembered meanwhile, forget() finds
    // another batch id and leaves that entry alone.
    const qint64 batch = lastBatchId();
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
                // The history entry stays after a refusal, so the undo is still offered.
                emit changed();
                m_services.messageBar->show(
                    transport == ApiService::Transport::Failed
                        ? QStringLiteral("Could not undo the import: %1").arg(message)
                        : message,
                    MessageBar::Kind::Failure);
                return;
            }
            emit changed();
            m_services.history->forget(pageKey(), batch);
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
