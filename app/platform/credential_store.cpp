/*
 * Each call builds one keychain job, sets its key and hands it to startJob, which starts it
 * without waiting for the answer. When the job finishes, a small lambda turns its error code into
 * a Result and passes that to the caller's callback. A missing entry counts as an answer, not a
 * failure, for both read and remove.
 */
#include "credential_store.h"

#include <qt6keychain/keychain.h>

namespace {

// Runs done on the context's thread unless the context has gone in the meantime.
template <typename Job, typename Finish> void startJob(Job* job, QObject* context, Finish finish)
{
    QPointer<QObject> guard(context);
    // A QPointer is null both for a context that was never given and for one since destroyed. This
    // flag tells them apart: without a context the callback still runs, with a destroyed one it is
    // dropped.
    const bool hadContext = context != nullptr;
    QObject::connect(job, &QKeychain::Job::finished, job, [job, guard, hadContext, finish] {
        if (hadContext && !guard)
            return;
        finish(job);
    });
    // The job deletes itself once finished, so finish must not keep the pointer.
    job->setAutoDelete(true);
    job->start();
}

QString describe(QKeychain::Job* job)
{
    // Result::ok() tests for an empty text, so a failure without a message must get one here or it
    // would pass as success.
    const QString text = job->errorString();
    return text.isEmpty() ? QStringLiteral("the keyring reported error %1").arg(job->error())
                          : text;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{}

void KeychainCredentialStore::read(const QString& key, QObject* context, Callback done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    startJob(job, context, [done](QKeychain::ReadPasswordJob* j) {
        if (j->error() == QKeychain::NoError)
            done({j->textData(), {}});
        else if (j->error() == QKeychain::EntryNotFound)
            done({std::nullopt, {}});
        else
            done({std::nullopt, describe(j)});
    });
}

void KeychainCredentialStore::write(const QString& key, const QString& secret, QObject* context,
                                    Callback done)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    startJob(job, context, [done](QKeychain::WritePasswordJob* j) {
        done({std::nullopt, j->error() == QKeychain::NoError ? QString() : describe(j)});
    });
}

void KeychainCredentialStore::remove(const QString& key, QObject* context, Callback done)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    startJob(job, context, [done](QKeychain::DeletePasswordJob* j) {
        const bool gone =
            j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
        done({std::nullopt, gone ? QString() : describe(j)});
    });
}
