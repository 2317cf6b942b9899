/*
 * Reads, writes and deletes tokens in the system keyring through QtKeychain jobs under the service
 * name `kService`, one entry per key. Each call builds a job and hands it to `run`, which sets the
 * key, refuses the insecure fallback, awaits `finished`, logs errors other than a missing entry
 * and schedules the job's deletion. `read` keeps "nothing stored" apart from "keyring did not
 * answer".
 */
#include "account/token_keyring.h"
#include "core/log.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("ketra");

// Runs a job and waits for it; the job deletes itself afterwards.
QCoro::Task<QKeychain::Error> run(QKeychain::Job *job, QString key)
{
    job->setKey(key);
    // With no fallback, a missing keyring means failure rather than a token written elsewhere.
    job->setInsecureFallback(false);
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    // A missing entry is an ordinary answer and is not logged.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        qCInfo(lcAccount).noquote() << "keyring not reachable:" << job->errorString();
    job->deleteLater();
    co_return error;
}
}

QCoro::Task<TokenKeyring::Read> TokenKeyring::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    const QKeychain::Error error = co_await run(job, key);
    // An entry holding an empty string counts as no token.
    if (error == QKeychain::NoError && !job->textData().isEmpty())
        co_return Read{job->textData(), true};
    // Reachable when the keyring answered, found or not; any other error counts as unreachable.
    co_return Read{std::nullopt, error == QKeychain::NoError || error == QKeychain::EntryNotFound};
}

QCoro::Task<bool> TokenKeyring::write(QString token, QString key)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setTextData(token);
    co_return (co_await run(job, key)) == QKeychain::NoError;
}

QCoro::Task<> TokenKeyring::forget(QString key)
{
    // The result is discarded, so a failed delete is only logged.
    co_await run(new QKeychain::DeletePasswordJob(kService), key);
}
