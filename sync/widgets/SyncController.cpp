/*
 * Drives sync rounds from the window's thread. Requests wait in FQueue, StartNext builds a job
 * from the local library, and Launch runs a TSyncRound on FWorker with its own client and cancel
 * flag. The worker posts its outcome back through a queued call. Finished drops the outcome unless
 * its number still equals FRound; otherwise it applies it, moves or offers to move the shown view,
 * and starts the next request. CancelRound bumps FRound, then cancels and joins the worker, so at
 * most one round runs at a time. Finish runs a last, time-limited round on exit.
 */
#include "sync/widgets/SyncController.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <future>

#include "bookmarks/Bookmake.h"
#include "library/Library.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "reading/PlaceController.h"
#include "sync/PasswordStore.h"
#include "sync/widgets/SyncSettingsDialog.h"
#include "view/TextView.h"

namespace {

// Five minutes between timed rounds unless SetInterval changes it.
constexpr int kInterval = 5 * 60 * 1000;
constexpr int kRequestTimeout = 20'000;
// How often the question waits for a box or menu of the reader's to close.
constexpr int kQuestionRetry = 500;

QString Failure(const QString& reason)
{
    return QStringLiteral("同步失败：") + reason;
}

QString Question(const TSyncPlace& place)
{
    // Percent is rounded for display. Example: 42.6 with no chapter shows as "43%", and with a
    // chapter it follows the chapter name in brackets.
    const QString where = place.Chapter.isEmpty()
                              ? QStringLiteral("%1%").arg(qRound(place.Percent))
                              : QStringLiteral("%1（%2%）").arg(place.Chapter).arg(qRound(place.Percent));
    return QStringLiteral("另一台设备（%1）读到了 %2，是否跳转？").arg(place.DeviceName, where);
}

} // namespace

// FSettings and FLocal read FParts while being built. This works because FParts is declared before
// them in the header, and members are initialised in declaration order.
TSyncController::TSyncController(TParts parts, QObject* parent)
    : QObject(parent)
    , FParts(std::move(parts))
    , FSettings(TSyncSettings::Load(FParts.SettingsFile))
    , FLocal(std::make_unique<TSyncLocal>(
          *FParts.Library,
          TSyncLocal::TFiles{FParts.BookmarkFile.isEmpty() ? TBookmark::DefaultFileName() : FParts.BookmarkFile,
                             FParts.StateFile}))
    , FPasswords(new TPasswordStore(QStringLiteral("mozhou-reader"), this))
    , FTimer(new QTimer(this))
{
    // A device id made just now must be the same at the next start.
    if (FSettings.Ready()) {
        try {
            FSettings.Save(FParts.SettingsFile);
        } catch (const std::exception& e) {
            // A failed save is only logged, and the id made by Load stays in use for this session.
            qWarning("sync: %s", e.what());
        }
    }
    FTimer->setInterval(kInterval);
    connect(FTimer, &QTimer::timeout, this, &TSyncController::SyncNow);
    FTimer->start();
    if (FParts.Button) {
        connect(FParts.Button, &QPushButton::clicked, this, &TSyncController::ShowSettings);
    }
    // Queued, so BookOpened runs from the event loop after the sender has returned, not inside its
    // handler.
    connect(FParts.Places, &TPlaceController::BookChanged, this, &TSyncController::BookOpened, Qt::QueuedConnection);
    // The last round before the window, and the library, go.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Finish(); });
    connect(FPasswords, &TPasswordStore::Loaded, this, [this] {
        // Without a keyring the password went with the last session.
        if (!FPasswords->Kept() && FPasswords->Password().isEmpty()) {
            emit Notice(Failure(QStringLiteral("系统密钥环不可用，请在“同步”里再输入一次密码")));
            return;
        }
        // Until this point Ready is false and every request is ignored, so this is where timed and
        // requested rounds begin.
        FPasswordKnown = true;
        SyncNow();
    });
    // Does nothing while the settings are not ready, and FPasswordKnown then stays false until
    // Configure sets it.
    LoadPassword();
}

TSyncController::~TSyncController()
{
    CancelRound();
}

void TSyncController::LoadPassword()
{
    if (FSettings.Ready()) {
        FPasswords->Load(FSettings.User);
    }
}

void TSyncController::SetInterval(int ms)
{
    FTimer->setInterval(ms);
}

bool TSyncController::Ready() const
{
    return FSettings.Ready() && FPasswordKnown;
}

TSyncAccount TSyncController::Account() const
{
    return {FSettings.Url, FSettings.User, FPasswords->Password()};
}

void TSyncController::Configure(const TSyncSettings& settings, const QString& password)
{
    // Compared before FSettings is overwritten. A changed user or URL saves the password again
    // even if it is unchanged, so the keyring holds it under the new user.
    const bool newAccount = settings.User != FSettings.User || settings.Url != FSettings.Url;
    // A round under way speaks for the settings before.
    CancelRound();
    FSettings = settings;
    try {
        FSettings.Save(FParts.SettingsFile);
    } catch (const std::exception& e) {
        emit Notice(QString::fromUtf8(e.what()));
    }
    if (password != FPasswords->Password() || newAccount) {
        FPasswords->Save(FSettings.User, password);
    }
    // The password is now known without waiting for the keyring, so requests are accepted at once.
    FPasswordKnown = true;
    if (!FSettings.Enabled) {
        // Waiting requests are dropped. Ready is false from here on, so none would start anyway.
        FQueue.clear();
        emit Notice(QString());
    }
}

void TSyncController::SyncNow()
{
    Request({});
}

void TSyncController::Request(TRequest request)
{
    if (!Ready()) {
        return;
    }
    // Requests are deduplicated by book. A second request for the same book, or a second
    // whole-library request, is dropped while the first still waits.
    const bool queued =
        std::any_of(FQueue.begin(), FQueue.end(), [&](const TRequest& r) { return r.Book == request.Book; });
    // A book that opens is waited for; it goes before everything else.
    if (!queued && request.Book) {
        FQueue.push_front(request);
    } else if (!queued) {
        FQueue.push_back(request);
    }
    // While a round runs, StartNext returns at once, and Finished calls it again later.
    StartNext();
}

void TSyncController::StartNext()
{
    // Busy stays true while the worker thread is joinable, so only one round runs at a time.
    if (Busy() || FQueue.empty() || !Ready()) {
        return;
    }
    const TRequest request = FQueue.front();
    FQueue.pop_front();
    // The library holds the place on show before it is read for the round.
    FParts.Places->Note();
    // request.Book limits the job to that book, and an empty one covers everything.
    const TSyncJob job = FLocal->Job(Account(), {FSettings.DeviceId, FSettings.DeviceName, 0}, request.Book);
    // A job with no books that also skips the listing has nothing to do, so the next request is
    // tried at once. The recursion ends when the queue empties.
    if (job.Books.empty() && !job.Listed) {
        StartNext();
        return;
    }
    // When Launch fails it has already reported why, so the queue moves on.
    if (!Launch(job, kRequestTimeout)) {
        StartNext();
    }
}

bool TSyncController::Launch(const TSyncJob& job, int timeoutMs)
{
    try {
        // A fresh client serves each round and is shared with the worker, so CancelRound can
        // cancel it while the thread still uses it.
        FClient = std::make_shared<TWebDavClient>(job.Account);
    } catch (const TSyncError& e) {
        emit Notice(Failure(e.Reason()));
        emit Synced(e.Reason());
        return false;
    }
    // The connect timeout is capped at 5 s. Example: with kRequestTimeout this gives a 5000 ms
    // connect and a 20000 ms total.
    FClient->SetTimeouts(std::min(timeoutMs, 5000), timeoutMs);
    FCancel = std::make_shared<std::atomic<bool>>(false);
    // number pairs this round with its outcome, and any later CancelRound bumps FRound so the
    // outcome is dropped.
    const quint64 number = ++FRound;
    // The thread holds its own copy of the job and shared pointers to the client and flag, so
    // these outlive this call. It also uses this, which CancelRound in the destructor keeps alive
    // by joining.
    FWorker = std::thread([this, job, number, client = FClient, cancel = FCancel] {
        TSyncRound round(*client, *cancel);
        TSyncOutcome outcome = round.Run(job);
        // A cancelled round posts nothing. One cancelled after this check is still dropped by the
        // number test in Finished.
        if (!*cancel) {
            // With this as context, the call is queued onto the controller's thread, where
            // Finished can touch widgets and the library.
            QMetaObject::invokeMethod(
                this, [this, job, number, outcome = std::move(outcome)] { Finished(number, job, outcome); },
                Qt::QueuedConnection);
        }
    });
    return true;
}

void TSyncController::CancelRound()
{
    // What it may have posted already is dropped when it arrives.
    ++FRound;
    // FCancel and FClient are set in Launch just before FWorker, so both are valid whenever the
    // thread is joinable.
    if (FWorker.joinable()) {
        *FCancel = true;
        // Cancelling the client ends a request in flight, so the join below does not wait out a
        // timeout.
        FClient->Cancel();
        FWorker.join();
    }
}

std::optional<qint64> TSyncController::ShownBook() const
{
    const QString& shown = FParts.Places->ShownFile();
    return shown.isEmpty() ? std::nullopt : FParts.Library->BookId(shown);
}

void TSyncController::Finished(quint64 number, const TSyncJob& job, const TSyncOutcome& outcome)
{
    // A stale outcome from a round cancelled since it started.
    if (number != FRound) {
        return;
    }
    // The thread posted this and is about to end, so the join is short. It also makes Busy false
    // for the StartNext below.
    if (FWorker.joinable()) {
        FWorker.join();
    }
    FParts.Places->Note();
    const std::optional<qint64> shown = ShownBook();
    // A book that has just opened, its page untouched, may still go to
    // where another computer left it; later, a move is the reader's call.
    const bool untouched = shown && FOpened.Book == shown && FOpened.Clock.isValid() &&
                           FOpened.Clock.elapsed() < OpenGraceMs && FParts.View->topPosition() == FOpened.Top;
    const TSyncLocal::TApplied applied =
        FLocal->Apply(job, outcome, untouched ? std::nullopt : shown, platform::modalOpen());
    // When Apply lists the shown book among those moved, the view follows its new position.
    if (shown && std::find(applied.Moved.begin(), applied.Moved.end(), *shown) != applied.Moved.end()) {
        GoTo(*shown);
    }
    for (const TSyncLocal::TOffer& offer : applied.Offers) {
        // FAsked remembers each device and time already offered, so the same place is asked about
        // only once across rounds.
        if (offer.Book == shown && FAsked.insert({offer.Place.Device, offer.Place.Time}).second) {
            Offer(offer);
        }
    }
    if (applied.BookmarksChanged) {
        emit BookmarksChanged();
    }
    // An empty notice clears the status line after a good round.
    emit Notice(outcome.Error ? Failure(*outcome.Error) : QString());
    SayInDialog(outcome.Error ? Failure(*outcome.Error) : QStringLiteral("已同步"));
    emit Synced(outcome.Error.value_or(QString()));
    // Continues with whatever was queued while this round ran.
    StartNext();
}

void TSyncController::GoTo(qint64 book)
{
    const std::optional<TBookEntry> entry = FParts.Library->Entry(book);
    // The reader may have closed or changed the book while the round ran.
    if (!entry || ShownBook() != book) {
        return;
    }
    MoveView(entry->Position);
    // Records the new top, so a later Finished still sees the page as untouched within the grace
    // period.
    FOpened.Top = FParts.View->topPosition();
}

void TSyncController::MoveView(int position)
{
    emit Jumping();
    // ToShown converts the position in the file's text to one in the shown text.
    FParts.View->setTopPosition(FParts.ToShown(position));
    FParts.Places->Note();
}

void TSyncController::Offer(const TSyncLocal::TOffer& offer)
{
    // Asked over a box the reader has open, the question would run inside
    // it; it waits.
    if (platform::modalOpen()) {
        // Retries every half second until no box is open, and each try checks the shown book
        // again.
        QTimer::singleShot(kQuestionRetry, this, [this, offer] { Offer(offer); });
        return;
    }
    if (ShownBook() != offer.Book) {
        return;
    }
    const platform::BoxResult answer = platform::showMessageBox({Question(offer.Place), QStringLiteral("同步"),
                                                                 platform::BoxIcon::Information,
                                                                 platform::BoxButtons::OkCancel, FParts.Window});
    // Checked again after the box closes, since the reader may have switched books while it was
    // open.
    if (answer == platform::BoxResult::Ok && ShownBook() == offer.Book) {
        MoveView(offer.Place.Position);
    }
}

void TSyncController::BookOpened()
{
    FOpened.Book = ShownBook();
    FOpened.Top = FParts.View->topPosition();
    FOpened.Clock.start();
    // That book alone goes to the front of the queue, ahead of the whole-library request queued
    // below.
    if (FOpened.Book) {
        Request({FOpened.Book});
    }
    // The book left behind goes out too.
    SyncNow();
}

void TSyncController::ShowSettings()
{
    TSyncSettingsDialog dialog({FSettings, FPasswords->Password()}, FParts.Window);
    // FDialog lets SayInDialog reach the dialog only while it is open, and it is cleared once
    // runModal returns.
    FDialog = &dialog;
    // This button applies the values with sync turned on and runs a round without closing the
    // dialog.
    connect(&dialog, &TSyncSettingsDialog::SyncNow, this, [this](const TSyncSettingsDialog::TValues& values) {
        TSyncSettings settings = values.Settings;
        settings.Enabled = true;
        Configure(settings, values.Password);
        SayInDialog(QStringLiteral("正在同步…"));
        SyncNow();
    });
    SayInDialog(QString());
    // The keyring may answer after the round it was saved for has ended.
    connect(FPasswords, &TPasswordStore::Saved, &dialog, [this] { SayInDialog(FDialogRound); });
    // Accepted values are applied as given, Enabled included, and then a round is requested.
    if (platform::runModal(&dialog) == QDialog::Accepted) {
        const TSyncSettingsDialog::TValues values = dialog.Values();
        Configure(values.Settings, values.Password);
        SyncNow();
    }
    FDialog = nullptr;
}

// What 设置 says under its fields: the last round, and that the password
// will not outlast the reader where no keyring keeps it.
void TSyncController::SayInDialog(const QString& round)
{
    if (!FDialog) {
        return;
    }
    // Kept so the keyring's Saved signal can repeat the last round's line.
    FDialogRound = round;
    QStringList lines;
    if (!round.isEmpty()) {
        lines << round;
    }
    if (!FPasswords->Kept()) {
        lines << QStringLiteral("系统密钥环不可用：密码只保存到阅读器关闭");
    }
    FDialog->SetStatus(lines.join(QLatin1Char('\n')));
}

void TSyncController::Finish(int limitMs)
{
    // Any running round is cancelled so this one runs alone, and the timer is stopped so no other
    // round starts.
    CancelRound();
    FTimer->stop();
    if (!Ready()) {
        return;
    }
    FParts.Places->Note();
    const TSyncJob job = FLocal->Job(Account(), {FSettings.DeviceId, FSettings.DeviceName, 0});
    std::shared_ptr<TWebDavClient> client;
    try {
        client = std::make_shared<TWebDavClient>(job.Account);
    } catch (const TSyncError&) {
        return;
    }
    // The connect timeout is capped at 2 s. With the default 4000 ms limit, this gives a 2000 ms
    // connect and a 4000 ms total.
    client->SetTimeouts(std::min(limitMs, 2000), limitMs);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // std::async is used here instead of FWorker, so get() below waits for the round's result on
    // this thread.
    auto outcome = std::async(std::launch::async, [job, client, cancel] {
        TSyncRound round(*client, *cancel);
        return round.Run(job);
    });
    // On timeout the round is cancelled, and get() below still waits for the thread to return its
    // outcome.
    if (outcome.wait_for(std::chrono::milliseconds(limitMs)) != std::future_status::ready) {
        *cancel = true;
        client->Cancel();
    }
    // The reader is leaving: the library takes what came, no view moves.
    FLocal->Apply(job, outcome.get(), std::nullopt);
}
