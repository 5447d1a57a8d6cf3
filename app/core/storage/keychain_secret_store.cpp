/*
 * Carries out each operation as one keychain job under the store's service name. The method builds
 * the job, run() starts it and suspends until it has finished, and the method then turns
 * job.error() into a result or a SecretStoreError.
 */
#include "core/storage/keychain_secret_store.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// Deletes on a later turn of the event loop, so any of the job's own code still on the stack can
// return first.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename Job>
using JobPtr = std::unique_ptr<Job, DeleteLater>;

// Starts the job and waits for it. Some back ends fail synchronously from start(), so the outcome
// is watched from before the start.
QCoro::Task<> run(QKeychain::Job &job)
{
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&done] { done = true; });
    job.start();
    // If finished came during start(), awaiting it now would wait for an emission that is already
    // past.
    if (!done)
        co_await qCoro(&job, &QKeychain::Job::finished);
}

SecretStoreError failure(const QKeychain::Job &job, const char *what)
{
    return SecretStoreError(std::string(what) + ": " + job.errorString().toStdString());
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    // Otherwise the job deletes itself after finishing, while its error and text are still to be
    // read and JobPtr still holds it.
    job->setAutoDelete(false);
    job->setKey(key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failure(*job, "reading the credential store failed");
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value)
{
    JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        throw failure(*job, "writing the credential store failed");
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setAutoDelete(false);
    job->setKey(key);
    co_await run(*job);
    // An entry that is not there counts as removed, so removing twice succeeds.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure(*job, "removing from the credential store failed");
}
