#include "library/LibraryDatabase.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "library/BookTitle.h"
#include <vector>

namespace {

// Books, and the heads of the files that are each book: a book read in
// several copies, or edited where it lies, has one head for each. A book
// taken over from a path whose file was gone has none until it is seen.
void CreateVersion1(sqlite::TDatabase& db)
{
    db.Exec("CREATE TABLE books("
            " id INTEGER PRIMARY KEY,"
            " path TEXT NOT NULL,"
            " size INTEGER NOT NULL DEFAULT -1,"
            " modified INTEGER NOT NULL DEFAULT 0,"
            " added INTEGER NOT NULL,"
            " last_read INTEGER NOT NULL DEFAULT 0,"
            " position INTEGER NOT NULL DEFAULT 0,"
            " encoding INTEGER NOT NULL DEFAULT -1,"
            " chapter_rule TEXT NOT NULL DEFAULT '',"
            " percent REAL NOT NULL DEFAULT 0,"
            " chapter TEXT NOT NULL DEFAULT '');"
            "CREATE INDEX books_path ON books(path);"
            "CREATE INDEX books_last_read ON books(last_read);"
            "CREATE TABLE heads("
            " head_length INTEGER NOT NULL,"
            " head BLOB NOT NULL,"
            " lead BLOB NOT NULL,"
            " book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,"
            " PRIMARY KEY(head_length, head));"
            "CREATE INDEX heads_lead ON heads(lead);"
            "CREATE INDEX heads_book ON heads(book);");
}

// The shelf: a title and an author for each book, whether the reader set
// them, whether the book is on the shelf, and the encoding it was last read
// in. Books from the first version get what their file names tell.
void CreateVersion2(sqlite::TDatabase& db)
{
    db.Exec("ALTER TABLE books ADD COLUMN title TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE books ADD COLUMN author TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE books ADD COLUMN named INTEGER NOT NULL DEFAULT 0;"
            "ALTER TABLE books ADD COLUMN on_shelf INTEGER NOT NULL DEFAULT 1;"
            "ALTER TABLE books ADD COLUMN read_as INTEGER NOT NULL DEFAULT -1;");
    sqlite::TStatement books = db.Prepare("SELECT id, path FROM books");
    sqlite::TStatement update = db.Prepare("UPDATE books SET title = ?, author = ? WHERE id = ?");
    while (books.Step()) {
        const TBookTitle named = TBookTitle::FromFileName(QFileInfo(books.Text(1)).completeBaseName());
        update.Bind(1, named.Title).Bind(2, named.Author).Bind(3, books.Int64(0)).Run();
        update.Reset();
    }
}

// How each book is shown, as the reader chose it.
void CreateVersion3(sqlite::TDatabase& db)
{
    db.Exec("ALTER TABLE books ADD COLUMN script TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE books ADD COLUMN clean INTEGER NOT NULL DEFAULT 0;");
}

// Reading time and characters read, one row per book and local day, so
// years of daily reading stay a few thousand rows. Each book's length in
// characters, once it was shown, for the time it will take to finish.
void CreateVersion4(sqlite::TDatabase& db)
{
    db.Exec("CREATE TABLE reading_days("
            " book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE,"
            " day INTEGER NOT NULL,"
            " millis INTEGER NOT NULL DEFAULT 0,"
            " chars INTEGER NOT NULL DEFAULT 0,"
            " sittings INTEGER NOT NULL DEFAULT 0,"
            " PRIMARY KEY(book, day)) WITHOUT ROWID;"
            "CREATE INDEX reading_days_day ON reading_days(day);"
            "ALTER TABLE books ADD COLUMN length INTEGER NOT NULL DEFAULT -1;");
}

// Each step takes the schema from the version before it to its own; the
// index of a step plus one is the version it makes. Steps are never
// changed once released: a new schema is a new step.
const std::vector<std::function<void(sqlite::TDatabase&)>>& Migrations()
{
    static const std::vector<std::function<void(sqlite::TDatabase&)>> steps{CreateVersion1, CreateVersion2,
                                                                             CreateVersion3, CreateVersion4};
    return steps;
}

int UserVersion(sqlite::TDatabase& db)
{
    sqlite::TStatement version = db.Prepare("PRAGMA user_version");
    return version.Step() ? version.Int(0) : 0;
}

// A file that passes SQLite's check may still not be a library this release
// can use: another program's database under the name, or one whose version
// says more than its tables hold. It counts as damaged.
void CheckTables(sqlite::TDatabase& db)
{
    try {
        db.Prepare("SELECT id, path, size, modified, added, last_read, position, encoding, chapter_rule, percent,"
                   " chapter, title, author, named, on_shelf, read_as, script, clean, length FROM books LIMIT 0");
        db.Prepare("SELECT book, day, millis, chars, sittings FROM reading_days LIMIT 0");
        db.Prepare("SELECT head_length, head, lead, book FROM heads LIMIT 0");
    } catch (const sqlite::TError& e) {
        throw sqlite::TError(11 /* SQLITE_CORRUPT */, std::string("the library database lacks its tables: ") + e.what());
    }
}

// The version is read inside the transaction: two processes opening a new
// file at once must not both create it.
void Migrate(sqlite::TDatabase& db)
{
    sqlite::TTransaction transaction(db);
    // A database from a later release keeps its schema: what this one reads
    // of it is still there.
    for (int step = UserVersion(db); step < TLibraryDatabase::SchemaVersion(); ++step) {
        Migrations()[step](db);
        db.Exec(("PRAGMA user_version = " + std::to_string(step + 1)).c_str());
    }
    // Before anything is kept, so that a file found wanting is set aside
    // as it was.
    CheckTables(db);
    transaction.Commit();
}

void CheckWhole(sqlite::TDatabase& db)
{
    sqlite::TStatement check = db.Prepare("PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != QLatin1String("ok")) {
        throw sqlite::TError(11 /* SQLITE_CORRUPT */, "the library database failed its check");
    }
}

// Write-ahead log: a kill at any moment leaves every committed transaction,
// and readers never wait for the writer. FULL makes a commit survive a
// power cut too, at one flush per commit, and places are written rarely.
void Configure(sqlite::TDatabase& db)
{
    db.Exec("PRAGMA journal_mode = WAL");
    db.Exec("PRAGMA synchronous = FULL");
    db.Exec("PRAGMA foreign_keys = ON");
}

} // namespace

TLibraryDatabase::TLibraryDatabase(const QString& fileName)
{
    TOpened opened = Open(fileName);
    if (opened == TOpened::Damaged) {
        MoveAside(fileName);
        opened = Open(fileName);
    }
    if (opened != TOpened::Yes) {
        OpenInMemory(fileName);
    }
}

TLibraryDatabase::TOpened TLibraryDatabase::Open(const QString& fileName)
{
    try {
        FDb = std::make_unique<sqlite::TDatabase>(fileName);
        CheckWhole(*FDb);
        Migrate(*FDb);
        Configure(*FDb);
        return TOpened::Yes;
    } catch (const sqlite::TError& e) {
        qWarning("%s: %s", qPrintable(fileName), e.what());
        FDb.reset();
        return e.Damaged() ? TOpened::Damaged : TOpened::No;
    }
}

// What the file holds is still shown when it cannot be written: it is
// copied into memory, where this session's places then live.
void TLibraryDatabase::OpenInMemory(const QString& fileName)
{
    qWarning("%s cannot be written; the library lives in memory until the reader ends", qPrintable(fileName));
    FDb = std::make_unique<sqlite::TDatabase>(QStringLiteral(":memory:"));
    FPersistent = false;
    try {
        if (QFileInfo(fileName).isFile()) {
            sqlite::TDatabase file(fileName, true);
            CheckWhole(file);
            sqlite::Copy(file, *FDb);
        }
        Migrate(*FDb);
    } catch (const sqlite::TError& e) {
        qWarning("%s: %s", qPrintable(fileName), e.what());
        FDb = std::make_unique<sqlite::TDatabase>(QStringLiteral(":memory:"));
        Migrate(*FDb);
    }
}

// The damaged file and its log go aside together, so that a rescue tool
// finds them as SQLite left them.
void TLibraryDatabase::MoveAside(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".damaged-") + stamp + u'.'
                    + info.suffix();
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".damaged-%1-%2.").arg(stamp).arg(n)
                + info.suffix();
    }
    if (!QFile::rename(fileName, aside)) {
        // Left where it is, the next open fails the same way: this one
        // then lives in memory.
        QFile::remove(fileName);
    } else {
        FDamagedCopy = aside;
    }
    for (const char* part : {"-wal", "-shm"}) {
        const QString from = fileName + QLatin1String(part);
        if (QFileInfo::exists(from) && !QFile::rename(from, aside + QLatin1String(part))) {
            QFile::remove(from);
        }
    }
}

QString TLibraryDatabase::Notice() const
{
    return FDamagedCopy.isEmpty()
               ? QString()
               : QStringLiteral("书架数据库已损坏，已另存为 %1，书架已按现有记录重建。")
                     .arg(QFileInfo(FDamagedCopy).fileName());
}

int TLibraryDatabase::SchemaVersion()
{
    return static_cast<int>(Migrations().size());
}
