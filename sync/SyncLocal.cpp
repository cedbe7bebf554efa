/*
 * Turns the library's books and the bookmark file into a sync job, and writes a finished round's
 * outcome back into them. For each book the sync state keeps the last agreed record and its ETag;
 * Job sends these as the base and version for the merge. Apply takes a remote change only where
 * the local book or bookmark list still matches what the job sent, and records a new agreed base
 * only where everything was taken. FStateChanged gathers changes to the state across both steps,
 * and SaveState writes them on a background task.
 */
#include "sync/SyncLocal.h"

#include <QDateTime>
#include <unordered_map>

#include "bookmarks/Bookmake.h"
#include "library/Library.h"

namespace {

QString AccountKey(const TSyncAccount& account)
{
    // The state belongs to one account; a different key makes Job start over with empty state.
    return account.User + QLatin1Char('@') + account.Url.trimmed();
}

std::vector<TSyncBookmark> MarksOf(const TBookmark& file)
{
    std::vector<TSyncBookmark> marks;
    for (int i = 0; i < file.FBook->Count(); ++i) {
        // Time stays 0 here; LocalBookmarks stamps it.
        marks.push_back({file.FBook->Get(i)->Title, file.FBook->Get(i)->Pos, 0});
    }
    return marks;
}

std::vector<TSyncBookmark> ReadBookmarks(const QString& fileName)
{
    TBookmark file;
    file.FileName = fileName;
    file.Load();
    return MarksOf(file);
}

bool SameMarks(const std::vector<TSyncBookmark>& a, const std::vector<TSyncBookmark>& b)
{
    // The two-range std::equal also needs equal lengths, and order counts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TSyncBookmark& x, const TSyncBookmark& y) { return x.SameMark(y); });
}

} // namespace

TSyncLocal::TSyncLocal(TLibrary& library, TFiles files)
    : FLibrary(library)
    , FFiles(std::move(files))
    , FState(TSyncState::Load(FFiles.State))
    , FWriter(std::make_unique<TBackgroundTask>())
{
}

TSyncLocal::~TSyncLocal() = default;

TSyncBook TSyncLocal::LocalRecord(const TBookEntry& entry, const TSyncDevice& device,
                                  const std::optional<TSyncBook>& base)
{
    TSyncBook book;
    book.Identity = entry.Identity;
    book.Size = entry.Size;
    book.Title = entry.Title;
    book.Author = entry.Author;
    book.Named = entry.Named;
    // An unchanged title keeps the agreed naming time; a new name gets the time it was first seen,
    // kept in FNamedSeen per book so that later jobs with the same name send the same time and not
    // a newer one.
    const bool sameTitle = base && base->Title == entry.Title && base->Author == entry.Author;
    if (sameTitle) {
        book.NamedTime = base->NamedTime;
    } else if (entry.Named) {
        std::pair<QString, qint64>& seen = FNamedSeen[book.Key()];
        const QString named = entry.Title + QLatin1Char('\n') + entry.Author;
        if (seen.first != named) {
            seen = {named, QDateTime::currentMSecsSinceEpoch()};
        }
        book.NamedTime = seen.second;
    }
    // A place taken from another computer keeps its name until this one
    // moves on from it.
    if (base && base->Place.Position == entry.Position && base->Place.Time == entry.LastRead) {
        book.Place = base->Place;
    } else {
        book.Place = {entry.Position, entry.Percent, entry.Chapter.left(syncrecord::MaxChapter), entry.LastRead,
                      device.Id, device.Name};
    }
    return book;
}

std::optional<TBookmarksToSync> TSyncLocal::LocalBookmarks() const
{
    try {
        TBookmarksToSync bookmarks{ReadBookmarks(FFiles.Bookmarks), FState.Bookmarks};
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (TSyncBookmark& mark : bookmarks.Local) {
            // A bookmark already in the agreed list keeps its agreed time; any other is stamped
            // now.
            const std::vector<TSyncBookmark>* agreed = FState.Bookmarks ? &FState.Bookmarks->Live : nullptr;
            const auto known = agreed ? std::find_if(agreed->begin(), agreed->end(),
                                                     [&](const TSyncBookmark& m) { return m.SameMark(mark); })
                                      : std::vector<TSyncBookmark>::const_iterator();
            mark.Time = agreed && known != agreed->end() ? known->Time : now;
        }
        return bookmarks;
    } catch (const std::exception& e) {
        // Without bookmarks in the job, Apply leaves the file alone.
        qWarning("sync: the bookmarks are left out: %s", e.what());
        return std::nullopt;
    }
}

TSyncJob TSyncLocal::Job(const TSyncAccount& account, const TSyncDevice& device, std::optional<qint64> book)
{
    if (FState.Account != AccountKey(account)) {
        FState = TSyncState();
        FState.Account = AccountKey(account);
        FStateChanged = true;
    }
    // A job for one book carries no bookmarks; only a job for the whole library reads them.
    TSyncJob job{account, device, {}, std::nullopt, !book};
    std::vector<TBookEntry> entries;
    if (book) {
        // An id the library no longer has gives a job with no books.
        if (std::optional<TBookEntry> entry = FLibrary.Entry(*book)) {
            entries.push_back(std::move(*entry));
        }
    } else {
        entries = FLibrary.Entries();
        job.Bookmarks = LocalBookmarks();
    }
    for (const TBookEntry& entry : entries) {
        const auto found = FState.Books.find(TSyncBook::Key(entry.Identity));
        const bool known = found != FState.Books.end();
        // A book never synced goes with no base and an empty version.
        const std::optional<TSyncBook> base = known ? std::optional(found->second.Record) : std::nullopt;
        const QByteArray version = known ? found->second.ETag : QByteArray();
        job.Books.push_back({entry.Id, LocalRecord(entry, device, base), base, version});
    }
    return job;
}

TSyncLocal::TApplied TSyncLocal::Apply(const TSyncJob& job, const TSyncOutcome& outcome, std::optional<qint64> held,
                                       bool bookmarksHeld)
{
    TApplied applied;
    std::unordered_map<qint64, const TBookToSync*> sent;
    for (const TBookToSync& book : job.Books) {
        sent[book.Book] = &book;
    }
    // One query for all the books, not one for each: a first round may
    // bring back thousands.
    std::unordered_map<qint64, TBookEntry> now;
    // The library is read only when something came back.
    if (!outcome.Books.empty()) {
        for (TBookEntry& entry : FLibrary.Entries()) {
            now.emplace(entry.Id, std::move(entry));
        }
    }
    for (const TBookSynced& synced : outcome.Books) {
        const auto was = sent.find(synced.Book);
        const auto is = now.find(synced.Book);
        // A book deleted since the job, or not in it, is skipped.
        if (was != sent.end() && is != now.end()) {
            ApplyBook(synced, *was->second, is->second, held, applied);
        }
    }
    if (job.Bookmarks && outcome.Bookmarks && !bookmarksHeld) {
        applied.BookmarksChanged = ApplyBookmarks(*job.Bookmarks, *outcome.Bookmarks);
    }
    if (FStateChanged) {
        SaveState();
    }
    return applied;
}

void TSyncLocal::ApplyBook(const TBookSynced& synced, const TBookToSync& sent, const TBookEntry& now,
                           std::optional<qint64> held, TApplied& applied)
{
    const TSyncPlace& agreed = synced.Merge.Agreed.Place;
    bool tookAll = true;
    if (synced.Merge.Place.TakeRemote) {
        // The reader moved while the round ran: the newer local place wins, and the base is not
        // updated so the next round merges again.
        const bool movedMeanwhile = now.Position != sent.Local.Place.Position || now.LastRead != sent.Local.Place.Time;
        if (movedMeanwhile) {
            tookAll = false;
        } else if (held == synced.Book) {
            applied.Offers.push_back({synced.Book, agreed});
            tookAll = false;
        } else if (FLibrary.MovePlace(synced.Book, agreed.Position, agreed.Percent, agreed.Chapter, agreed.Time)) {
            applied.Moved.push_back(synced.Book);
        } else {
            tookAll = false;
        }
    }
    if (synced.Merge.TakeRemoteTitle) {
        const TSyncBook& merged = synced.Merge.Agreed;
        // A rename is taken only if the local title and author are still those sent.
        tookAll = tookAll && now.Title == sent.Local.Title && now.Author == sent.Local.Author &&
                  FLibrary.Rename(synced.Book, merged.Title, merged.Author);
    }
    if (synced.Merge.Place.Offer) {
        applied.Offers.push_back({synced.Book, *synced.Merge.Place.Offer});
    }
    // With anything not taken, the old base stays, so the next round sees the local difference and
    // sends it.
    if (!tookAll) {
        return;
    }
    TSyncState::TBookBase& base = FState.Books[synced.Merge.Agreed.Key()];
    // Written only on a real change, so an unchanged round saves no state.
    if (!(base.Record == synced.Merge.Agreed) || base.ETag != synced.ETag) {
        base = {synced.Merge.Agreed, synced.ETag};
        FStateChanged = true;
    }
}

// Bookmark.xml takes the merged list only if it is still what was sent.
bool TSyncLocal::ApplyBookmarks(const TBookmarksToSync& sent, const TSyncBookmarks& merged)
{
    try {
        TBookmark file;
        file.FileName = FFiles.Bookmarks;
        file.Load();
        const std::vector<TSyncBookmark> current = MarksOf(file);
        // The file changed since it was read for the job; taking the merged list would lose those
        // edits, so the file and the state stay as they are.
        if (!SameMarks(current, sent.Local)) {
            return false;
        }
        const bool changed = !SameMarks(current, merged.Live);
        if (changed) {
            // The list is rebuilt in the merged order, titles and positions only.
            file.FBook->Clear();
            for (const TSyncBookmark& mark : merged.Live) {
                TBaseBookmark* item = file.FBook->NewItem();
                item->Title = mark.Title;
                item->Pos = mark.Pos;
            }
            file.Save();
        }
        if (FState.Bookmarks != merged) {
            FState.Bookmarks = merged;
            FStateChanged = true;
        }
        return changed;
    } catch (const std::exception& e) {
        qWarning("sync: the bookmarks could not take the other computers' changes: %s", e.what());
        return false;
    }
}

// Written off the window's thread: with thousands of books the file takes
// longer than a frame to make. A newer state waits for the one before.
void TSyncLocal::SaveState()
{
    // Cleared first, and the state is copied into the task, so changes made after this call mark a
    // new save rather than altering this one.
    FStateChanged = false;
    FWriter->Start([state = FState, file = FFiles.State](const std::atomic<bool>&, const TBackgroundTask::Post&) {
        try {
            state.Save(file);
        } catch (const std::exception& e) {
            // The next round merges as if for the first time where the file
            // says less than was agreed; nothing is lost.
            qWarning("sync: %s", e.what());
        }
    });
}
