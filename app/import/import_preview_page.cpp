/*
 * Drives the preview of one CSV file, from reading it to sending its rows to the server. The file
 * and the landlord's existing records load side by side; once both are in, runCheck() checks the
 * rows on a worker and applyCheck() passes the result to the table model. Another separator parses
 * the kept bytes again, while another column field or day order only repeats the check. Reads,
 * lessee loads and checks are numbered so that late answers can be dropped. _import() sends the
 * checked rows, and importAnswered() closes the page with an ImportOutcome or shows the failure.
 */
#include "import_preview_page.h"

#include "import_preview_problems.h"
#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "pages/load_status.h"
#include "platform/clock.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>
#include <QUuid>

Q_LOGGING_CATEGORY(lcImport, "domivo.import")

namespace {

// In the same order as separatorChoices(), because the view's index is used directly in this
// array.
constexpr std::array kSeparators{u',', u';', u'\t'};
// Worker progress runs from 0 to this value; the top value is kept for the parsing that follows
// the reading.
constexpr int kProgressSteps = 1000;
constexpr qint64 kChunkBytes = 1 << 20;

// Runs `work` on the shared thread pool; its result and progress reach the caller through the
// future (a QFutureWatcher delivers them on the caller's thread, and not at all once the watcher
// is gone). QtCore's own pool and promise: the work is two plain functions, not worth a module.
template <typename R> QFuture<R> onWorker(std::function<void(QPromise<R>&)> work)
{
    // A QPromise cannot be copied, so the task holds it through a shared pointer, which also keeps
    // it alive until the work has ended.
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        work(*promise);
        // Without finish() the future would not complete and the watcher's finished signal, which
        // all the callers wait for, would not come.
        promise->finish();
    });
    return future;
}

QString plural(int n, const char* one, const char* many)
{
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

qint64 number(const Json& reply, const char* key)
{
    // A missing or non-numeric member counts as 0, so a reply without a batch id gives an outcome
    // that offers no undo.
    const auto it = reply.find(key);
    return it != reply.end() && it->is_number() ? it->get<qint64>() : 0;
}

} // namespace

QString ImportOutcome::text() const
{
    // One imported, 5 updated, 0 skipped and 3 properties created in a portfolio give "Imported 1
    // lessee, updated 5, skipped 0; 3 new properties".
    QString text = QStringLiteral("Imported %1, updated %2, skipped %3")
                       .arg(plural(imported, "lessee", "lessees"))
                       .arg(updated)
                       .arg(skipped);
    if (portfolio && propertiesCreated > 0)
        text +=
            QStringLiteral("; %1").arg(plural(propertiesCreated, "new property", "new properties"));
    return text;
}

ImportPreviewState::ImportPreviewState(QObject* parent)
    : PageState(parent)
{}

ImportPreviewState::~ImportPreviewState() = default;

void ImportPreviewState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    m_clock = app.clock();
    // The export gets functions instead of values, so the rows, the file name and the count are
    // those at the time it asks, after any change of mapping.
    m_problems = new ImportProblemsExport(
        m_messageBar, [this] { return problemsFile(); },
        [this] { return QFileInfo(m_file.toLocalFile()).completeBaseName(); },
        [this] { return problemCount(); }, this);
}

// Neither step waits for the other. Each ends in runCheck(), which does nothing until the other
// one's data is there too.
void ImportPreviewState::started()
{
    readFile();
    loadExisting();
}

void ImportPreviewState::setFile(const QUrl& file)
{
    // Setting the file does not read it: started() reads whichever file is set by then.
    if (m_file == file)
        return;
    m_file = file;
    emit fileChanged();
}

void ImportPreviewState::setPropertyRecord(const Property& property)
{
    if (m_property == property)
        return;
    m_property = property;
    emit fileChanged();
}

QString ImportPreviewState::fileName() const
{
    return QFileInfo(m_file.toLocalFile()).fileName();
}

csvimport::FileKind ImportPreviewState::kind() const
{
    return isPortfolio() ? csvimport::FileKind::Portfolio : csvimport::FileKind::Lessees;
}

// ---- Reading --------------------------------------------------------------------------------

void ImportPreviewState::readFile()
{
    const QString path = m_file.toLocalFile();
    // A URL that is not a local file has an empty local path and ends here, before any worker
    // starts.
    if (path.isEmpty()) {
        m_refusal = QStringLiteral("Choose a file on this computer.");
        emit previewChanged();
        return;
    }
    // Each read takes a new number, and its callbacks act only while that number is the latest. If
    // reads 2 and 3 overlap after two quick separator changes, the result of 2 is dropped even
    // when it arrives last.
    const int read = ++m_readNumber;
    m_reading = true;
    setWork(QStringLiteral("Reading %1").arg(fileName()), 0);
    auto* watcher = new QFutureWatcher<ReadResult>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, watcher, read](int v) {
        // A value of 500 becomes 0.5; the top value becomes -1, used for work whose fraction is
        // not known.
        if (read == m_readNumber)
            setWork(watcher->progressText(), v >= kProgressSteps ? -1 : double(v) / kProgressSteps);
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, read] {
        watcher->deleteLater();
        // result() needs a stored result, so a future that finished without one is passed over.
        if (read == m_readNumber && watcher->future().resultCount() > 0)
            applyRead(watcher->result());
    });
    // Path and name are copied into the task, so the worker does not touch this object, which
    // lives on another thread and may be destroyed first.
    const QString name = fileName();
    watcher->setFuture(onWorker<ReadResult>([path, name](QPromise<ReadResult>& promise) {
        ReadResult result;
        QFile file(path);
        // A file too large is refused by the reader before anything is read.
        if (QFileInfo(path).size() > csvimport::kMaxFileBytes) {
            result.table = std::make_shared<const csvimport::Table>(csvimport::readFile(path));
            promise.addResult(std::move(result));
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            csvimport::Table refused;
            refused.refusal = QStringLiteral("Could not open %1: %2").arg(name, file.errorString());
            result.table = std::make_shared<const csvimport::Table>(std::move(refused));
            promise.addResult(std::move(result));
            return;
        }
        const qint64 size = file.size();
        const QString reading = QStringLiteral("Reading %1").arg(name);
        promise.setProgressRange(0, kProgressSteps);
        QByteArray bytes;
        bytes.reserve(size);
        // In pieces, so that the bar moves; a file that grew meanwhile stops past the limit and
        // is refused by the reader.
        while (bytes.size() <= csvimport::kMaxFileBytes) {
            const QByteArray piece = file.read(kChunkBytes);
            if (piece.isEmpty())
                break;
            bytes += piece;
            // Capping at size - 1 keeps the reading below the top step. For a 3 MiB file the first
            // piece gives 333 and the last 999, not 1000. The size test avoids dividing by zero
            // for an empty file.
            if (size > 0)
                promise.setProgressValueAndText(
                    int(std::min<qint64>(bytes.size(), size - 1) * kProgressSteps / size), reading);
        }
        // An empty piece means either the end of the file or a failed read; only the error state
        // tells them apart, and without this check a cut-off file would be parsed as if complete.
        if (file.error() != QFileDevice::NoError) {
            csvimport::Table refused;
            refused.refusal = QStringLiteral("Could not read %1: %2").arg(name, file.errorString());
            result.table = std::make_shared<const csvimport::Table>(std::move(refused));
            promise.addResult(std::move(result));
            return;
        }
        promise.setProgressValueAndText(kProgressSteps, QStringLiteral("Reading the rows"));
        // The bytes go along with the table so that reread() can parse them with another separator
        // without opening the file again.
        result.bytes = std::make_shared<const QByteArray>(std::move(bytes));
        result.table = std::make_shared<const csvimport::Table>(csvimport::read(*result.bytes));
        promise.addResult(std::move(result));
    }));
}

void ImportPreviewState::reread(std::optional<QChar> separator)
{
    // Bytes are kept only from an accepted read, so before the first one there is nothing to parse
    // again.
    if (!m_bytes)
        return;
    const int read = ++m_readNumber;
    m_reading = true;
    setWork(QStringLiteral("Reading the rows"), -1);
    auto* watcher = new QFutureWatcher<ReadResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, read] {
        watcher->deleteLater();
        if (read == m_readNumber && watcher->future().resultCount() > 0)
            applyRead(watcher->result());
    });
    watcher->setFuture(
        onWorker<ReadResult>([bytes = m_bytes, separator](QPromise<ReadResult>& promise) {
            promise.addResult(ReadResult{bytes, std::make_shared<const csvimport::Table>(
                                                    csvimport::read(*bytes, separator))});
        }));
}

void ImportPreviewState::applyRead(ReadResult read)
{
    // Cleared before runCheck() below, which leaves the work text alone while a read is in
    // progress.
    m_reading = false;
    if (!read.table->refusal.isEmpty()) {
        qCInfo(lcImport).noquote() << "file refused:" << read.table->refusal;
        m_refusal = read.table->refusal;
        setWork({}, -1);
        emit previewChanged();
        return;
    }
    // A refused result has returned by now, so it never replaces the table and bytes of an earlier
    // accepted read.
    m_bytes = std::move(read.bytes);
    m_table = std::move(read.table);
    // The columns may differ after another separator, so the mapping is built anew and the user's
    // earlier column choices are dropped. It must be set before headings() is called, which
    // combines it with the table's headers.
    m_mapping = csvimport::mapHeaders(m_table->headers, kind());
    contentChanged();
    m_model.setTable(m_table, headings());
    emit tableChanged();
    emit previewChanged();
    runCheck();
    if (!m_existingLoaded)
        setWork({}, -1); // the check starts when the records are in
}

// ---- The landlord's records, for the duplicates ----------------------------------------------

void ImportPreviewState::loadExisting()
{
    // A reply to an earlier request is recognised by its number and ignored.
    const int load = ++m_loadNumber;
    const QDate today = m_clock->now().date();
    if (!isPortfolio()) {
        m_api->postForLessees(
            requests::getLessees(m_property.id, today), this,
            [this, load](ApiService::ListReply<Lessee>&& reply) {
                if (load != m_loadNumber)
                    return;
                // Records can be absent although the server reported success, when the reply could
                // not be read; the two cases give different reasons. The retry kind recorded here
                // makes retry() load again.
                if (!reply.records) {
                    const QString why = reply.isSuccess()
                                            ? QString::fromLatin1(LoadStatus::kUnreadable)
                                            : LoadStatus::reasonOf(reply.transport, reply.envelope);
                    setFailure(QStringLiteral("Could not load the lessees of %1 to find "
                                              "duplicates: %2")
                                   .arg(m_property.propertyName, why),
                               Retry::Load);
                    return;
                }
                m_existingLessees = std::move(*reply.records);
                m_existingLoaded = true;
                setFailure({}, Retry::None);
                runCheck();
            });
        return;
    }
    // The loader is made and connected once, then only started again on a retry; connecting on
    // each call would run the handlers several times.
    if (!m_loader) {
        m_loader = new PortfolioLoader(m_api, this);
        connect(m_loader, &PortfolioLoader::finished, this,
                [this](const QList<PortfolioLoader::Entry>& portfolio) {
                    m_existingPortfolio = portfolio;
                    m_existingLoaded = true;
                    setFailure({}, Retry::None);
                    runCheck();
                });
        connect(m_loader, &PortfolioLoader::failed, this, [this](const QString& message) {
            setFailure(QStringLiteral("Could not load your properties to find duplicates: %1")
                           .arg(message),
                       Retry::Load);
        });
    }
    m_loader->start(m_auth->currentEmailText(), today);
}

void ImportPreviewState::retry()
{
    // Repeats the step that failed. A load is repeated only while the records are still absent,
    // and an import goes through _import() with all its checks, keeping the request id if the
    // content is unchanged.
    const Retry retry = m_retry;
    if (retry == Retry::Load && !m_existingLoaded) {
        setFailure({}, Retry::None);
        loadExisting();
    } else if (retry == Retry::Import) {
        _import();
    }
}

// ---- Checking -------------------------------------------------------------------------------

void ImportPreviewState::runCheck()
{
    // Both the file and the records are needed; whichever comes second starts the check.
    if (!m_table || !m_existingLoaded)
        return;
    // A mapping or day order changed during a check starts another one; the older result then
    // fails the number test and is not shown.
    const int check = ++m_checkNumber;
    // The worker gets its own copy of the options and shares the constant table, so later changes
    // on this object cannot reach a running check.
    csvimport::Options options;
    options.kind = kind();
    options.mapping = m_mapping;
    options.dayOrder = m_dayOrder;
    options.currencyCode = m_auth->currencyCode();
    options.existingLessees = m_existingLessees;
    options.existingPortfolio = m_existingPortfolio;
    // While a file is being read, the read's own text and progress stay visible.
    if (!m_reading)
        setWork(QStringLiteral("Checking the rows"), -1);
    auto* watcher = new QFutureWatcher<csvimport::CheckResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, check] {
        watcher->deleteLater();
        if (check == m_checkNumber && watcher->future().resultCount() > 0)
            applyCheck(watcher->result());
    });
    watcher->setFuture(onWorker<csvimport::CheckResult>(
        [table = m_table, options = std::move(options)](QPromise<csvimport::CheckResult>& promise) {
            promise.addResult(csvimport::check(*table, options));
        }));
}

void ImportPreviewState::applyCheck(csvimport::CheckResult result)
{
    // Stays set once the question has been asked: after the user answers, the next check no longer
    // needs the order, but the flag still records that it was a question for this file.
    m_dayOrderAsked = m_dayOrderAsked || result.needsDayOrder;
    qCInfo(lcImport).noquote() << "import preview checked:" << result.summary();
    m_result = std::make_shared<const csvimport::CheckResult>(std::move(result));
    m_model.setResult(*m_result, updateDuplicates() ? QStringLiteral("Duplicate: will be updated")
                                                    : QStringLiteral("Duplicate: will be skipped"));
    if (!m_reading)
        setWork({}, -1);
    emit previewChanged();
    emit checked();
}

void ImportPreviewState::setWork(const QString& text, double progress)
{
    // Equal reports are dropped, which spares the view two signals for each repeated progress
    // value.
    if (m_workText == text && m_workProgress == progress)
        return;
    m_workText = text;
    m_workProgress = progress;
    emit workChanged();
    emit previewChanged(); // canImport follows
}

void ImportPreviewState::setFailure(const QString& text, Retry retry)
{
    if (m_failure == text && m_retry == retry)
        return;
    m_failure = text;
    m_retry = retry;
    emit failureChanged();
}

void ImportPreviewState::contentChanged()
{
    // A request id belongs to one content. After a change of table, mapping, day order or
    // duplicate handling, _import() makes a new id; under the old one the server could take
    // different rows for a repeat of the earlier request.
    m_requestId.clear();
}

// ---- What the view shows ---------------------------------------------------------------------

QString ImportPreviewState::encodingNotice() const
{
    return m_table && m_table->windows1252 ? csvimport::windows1252Notice() : QString();
}

QStringList ImportPreviewState::separatorChoices()
{
    return {QStringLiteral("Comma (,)"), QStringLiteral("Semicolon (;)"), QStringLiteral("Tab")};
}

int ImportPreviewState::separatorIndex() const
{
    if (!m_table)
        return 0;
    const auto it = std::find(kSeparators.begin(), kSeparators.end(), m_table->separator.unicode());
    // A separator outside the list is shown as the first choice.
    return it == kSeparators.end() ? 0 : int(it - kSeparators.begin());
}

QStringList ImportPreviewState::columns() const
{
    return m_table ? m_table->headers : QStringList();
}

QStringList ImportPreviewState::fieldChoices() const
{
    QStringList labels;
    for (csvimport::Field field : csvimport::fieldChoices(kind()))
        labels << csvimport::fieldLabel(field);
    return labels;
}

QVariantList ImportPreviewState::columnFields() const
{
    const QList<csvimport::Field> choices = csvimport::fieldChoices(kind());
    QVariantList indexes;
    // The view works with positions in the list of choices. A field not offered for this kind of
    // file gives -1, raised to 0, which is "Ignore".
    for (csvimport::Field field : m_mapping)
        indexes << int(std::max<qsizetype>(0, choices.indexOf(field)));
    return indexes;
}

QStringList ImportPreviewState::headings() const
{
    QStringList headings;
    const QStringList headers = columns();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // A column beyond the end of the mapping counts as ignored.
        const csvimport::Field field = m_mapping.value(i, csvimport::Field::Ignore);
        headings
            << (field == csvimport::Field::Ignore
                    ? QStringLiteral("%1 (ignored)").arg(headers[i])
                    : QStringLiteral("%1 \u2192 %2").arg(headers[i], csvimport::fieldLabel(field)));
    }
    return headings;
}

QString ImportPreviewState::summary() const
{
    return m_result ? m_result->summary() : QString();
}

QString ImportPreviewState::missingText() const
{
    // Empty before the first check as well as when the mapping is complete.
    if (!m_result || m_result->missing.isEmpty())
        return {};
    QStringList labels;
    for (csvimport::Field field : m_result->missing)
        labels << csvimport::fieldLabel(field);
    return QStringLiteral("Choose a column for: %1").arg(labels.join(QStringLiteral(", ")));
}

int ImportPreviewState::problemCount() const
{
    return m_result ? m_result->problemRowCount() : 0;
}

int ImportPreviewState::duplicateCount() const
{
    return m_result ? m_result->duplicateCount() : 0;
}

FileExport* ImportPreviewState::problemsExport() const
{
    return m_problems;
}

QByteArray ImportPreviewState::problemsFile() const
{
    return m_table && m_result ? csvimport::problemsFile(*m_table, *m_result, m_mapping)
                               : QByteArray();
}

QString ImportPreviewState::importText() const
{
    const int ready = m_result ? m_result->readyCount() : 0;
    const int duplicates = duplicateCount();
    // The ready count includes duplicates. With 212 ready and 5 duplicates the text is "Import 207
    // lessees", followed by ", update 5" when duplicates are to be updated.
    const int fresh = ready - duplicates;
    QString text = QStringLiteral("Import %1").arg(plural(fresh, "lessee", "lessees"));
    if (updateDuplicates() && duplicates > 0)
        text += QStringLiteral(", update %1").arg(duplicates);
    return text;
}

bool ImportPreviewState::canImport() const
{
    // Running work means that the result may be about to change, and m_importing keeps a second
    // press from sending the batch twice.
    if (!m_result || !m_result->canImport() || isWorking() || m_importing || !m_existingLoaded)
        return false;
    // Something must change: skipping every row would import nothing.
    const int duplicates = duplicateCount();
    // With 5 rows ready and all 5 duplicates, skipping leaves nothing to send and gives false,
    // while updating gives true.
    return m_result->readyCount() > duplicates || (updateDuplicates() && duplicates > 0);
}

// ---- Changes --------------------------------------------------------------------------------

void ImportPreviewState::setSeparator(int index)
{
    // Choosing the separator already in use does nothing, so the mapping is not reset for no
    // reason.
    if (index < 0 || index >= int(kSeparators.size()) || index == separatorIndex() || !m_bytes)
        return;
    reread(QChar(kSeparators[size_t(index)]));
}

void ImportPreviewState::setColumnField(int column, int choice)
{
    // `choice` is a position in this list, not a Field value; the list depends on the kind of
    // file.
    const QList<csvimport::Field> choices = csvimport::fieldChoices(kind());
    if (column < 0 || column >= m_mapping.size() || choice < 0 || choice >= choices.size() ||
        m_mapping[column] == choices[choice])
        return;
    m_mapping = csvimport::assign(m_mapping, column, choices[choice]);
    contentChanged();
    // All headings are rebuilt because assign() can also set another column to Ignore.
    m_model.setHeadings(headings());
    emit previewChanged();
    runCheck();
}

void ImportPreviewState::setDayOrder(int order)
{
    // 1 is day-first and 2 month-first, so 03/04/2026 is 3 April or March 4. Other values are
    // ignored, which means an answer can be changed but not withdrawn.
    const auto chosen = order == 1   ? csvimport::DayOrder::DayFirst
                        : order == 2 ? csvimport::DayOrder::MonthFirst
                                     : csvimport::DayOrder::Unknown;
    if (chosen == m_dayOrder || chosen == csvimport::DayOrder::Unknown)
        return;
    m_dayOrder = chosen;
    contentChanged();
    emit previewChanged();
    runCheck();
}

void ImportPreviewState::setUpdateDuplicates(bool update)
{
    const auto chosen = update ? requests::OnDuplicate::Update : requests::OnDuplicate::Skip;
    if (chosen == m_onDuplicate)
        return;
    m_onDuplicate = chosen;
    contentChanged();
    // No new check is needed: which rows are duplicates stays the same, and only their status text
    // and the request differ.
    if (m_result)
        m_model.setResult(*m_result, update ? QStringLiteral("Duplicate: will be updated")
                                            : QStringLiteral("Duplicate: will be skipped"));
    emit previewChanged();
}

// ---- Importing ------------------------------------------------------------------------------

Json ImportPreviewState::importRequest() const
{
    if (!m_result)
        return Json::object();
    // A portfolio is sent for the signed-in account, a lessee file for its property; both carry
    // the same request id and duplicate handling.
    if (isPortfolio())
        return requests::importProperties(
            m_auth->currentEmailText(), {m_result->propertiesArray(), m_requestId, m_onDuplicate});
    return requests::importLessees(m_property.id,
                                   {m_result->lesseesArray(), m_requestId, m_onDuplicate});
}

QString ImportPreviewState::tooLargeText(qint64 bytes, qint64 limit)
{
    // Counts 1,048,576 bytes to the MB with one decimal, so 5,767,168 bytes read as 5.5.
    const auto mb = [](qint64 n) { return QString::number(double(n) / (1024 * 1024), 'f', 1); };
    return QStringLiteral("This import is %1 MB; the server takes at most %2 MB at once. Split "
                          "the file into smaller ones and import each.")
        .arg(mb(bytes), mb(limit));
}

void ImportPreviewState::_import()
{
    // Tested again here because retry() also leads to this point, not only the button.
    if (!canImport())
        return;
    // One id per confirmed content: pressing Import again after a lost answer sends the same
    // request, which the server imports once.
    if (m_requestId.isEmpty())
        m_requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Json body = importRequest();
    QString error;
    // Encoded before sending so that the real body size can be compared with the limit. Neither
    // failure offers a retry, since the same content would fail in the same way, and both return
    // before m_importing is set.
    const std::optional<QByteArray> bytes = ApiService::encode(body, &error);
    if (!bytes) {
        setFailure(QStringLiteral("Could not send the import: %1").arg(error), Retry::None);
        return;
    }
    if (bytes->size() > m_maxBodyBytes) {
        setFailure(tooLargeText(bytes->size(), m_maxBodyBytes), Retry::None);
        return;
    }
    setFailure({}, Retry::None);
    m_importing = true;
    emit importingChanged();
    emit previewChanged();
    qCInfo(lcImport) << "importing" << m_result->readyCount() << "lessees," << bytes->size()
                     << "bytes";
    m_api->postTyped(QLatin1String(isPortfolio() ? endpoints::properties : endpoints::lessees),
                     body, this, [this](ApiService::Transport transport, const Json& reply) {
                         importAnswered(transport, reply);
                     });
}

void ImportPreviewState::importAnswered(ApiService::Transport transport, const Json& reply)
{
    // Cleared before the reply is looked at, so that each way out below leaves the page usable
    // again.
    m_importing = false;
    emit importingChanged();
    emit previewChanged();
    ImportOutcome outcome;
    outcome.portfolio = isPortfolio();
    if (ApiService::isUnknownAction(transport, reply)) {
        qCInfo(lcImport) << "the server does not know the import";
        outcome.kind = ImportOutcome::Kind::Unsupported;
        // The outcome is delivered only while this page is on top, as popping at another time
        // would close a different page.
        if (isOnTop())
            m_navigator->pop(QVariant::fromValue(outcome));
        return;
    }
    const QString message = ApiService::message(reply).value_or(QString());
    if (!ApiService::isSuccess(reply)) {
        qCInfo(lcImport).noquote() << "import failed:" << message;
        // The request id stays: the server may have imported before the answer was lost, and
        // the same request again imports once.
        setFailure(transport == ApiService::Transport::Failed
                       ? QStringLiteral("Could not import: %1. Try again; the rows are imported "
                                        "once.")
                             .arg(LoadStatus::reasonOf(transport, reply))
                       : QStringLiteral("Nothing was imported: %1").arg(message),
                   transport == ApiService::Transport::Failed ? Retry::Import : Retry::None);
        return;
    }
    outcome.kind = ImportOutcome::Kind::Imported;
    // The counts are taken from the server's reply, not from the local check, which may have seen
    // older records.
    outcome.batchId = number(reply, keys::batchId);
    outcome.imported = int(number(reply, keys::imported));
    outcome.updated = int(number(reply, keys::updated));
    outcome.skipped = int(number(reply, keys::skipped));
    outcome.propertiesCreated = int(number(reply, keys::propertiesCreated));
    qCInfo(lcImport).noquote() << outcome.text() << "batch" << outcome.batchId;
    if (isOnTop())
        m_navigator->pop(QVariant::fromValue(outcome));
}
