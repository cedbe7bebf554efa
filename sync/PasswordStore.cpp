/*
 * Keeps one password per user in the desktop keyring through QKeychain jobs that finish later and
 * report through Loaded or Saved. The value always stays in memory as well, and FKept records
 * whether the keyring holds it.
 */
#include "sync/PasswordStore.h"

#include <qt6keychain/keychain.h>

TPasswordStore::TPasswordStore(const QString& service, QObject* parent)
    : QObject(parent)
    , FService(service)
{
}

void TPasswordStore::Load(const QString& user)
{
    auto* job = new QKeychain::ReadPasswordJob(FService, this);
    job->setKey(user);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() == QKeychain::NoError) {
            FPassword = job->textData();
            // Set only once the keyring answers, so Password() is stale until Loaded.
            FKept = true;
        } else {
            // Nothing stored is no fault of the keyring; anything else
            // means it cannot keep a password now.
            FKept = job->error() == QKeychain::EntryNotFound;
            if (!FKept) {
                qWarning("sync: the keyring gave no password: %s", qPrintable(job->errorString()));
            }
        }
        emit Loaded();
    });
    job->start();
}

void TPasswordStore::Save(const QString& user, const QString& password)
{
    // Set before the job runs, so Password() already gives the new value and still does if the
    // keyring refuses it.
    FPassword = password;
    auto* job = new QKeychain::WritePasswordJob(FService, this);
    job->setKey(user);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        FKept = job->error() == QKeychain::NoError;
        if (!FKept) {
            qWarning("sync: the keyring kept no password: %s", qPrintable(job->errorString()));
        }
        emit Saved();
    });
    job->start();
}
