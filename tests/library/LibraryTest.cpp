/*
 * Checks TLibrary, which keeps each book's reading place in an SQLite file and finds it again by
 * path or by the book's content. Tests write books into a temporary program directory, record
 * places, and look them up through new paths, copies, edits and reopened libraries. Others damage,
 * lock or alter the database file itself. They then check whether the library uses it as it is,
 * upgrades it, or sets it aside and starts again, saving what it can.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include "library/Library.h"
#include "library/ReadingStats.h"
#include "library/Sqlite.h"
#include "tests/support/TempAppDir.h"

namespace {

// A book's text in GBK-like bytes: each chapter distinct, so that a piece
// of it is no piece of another.
QByteArray Chapters(int from, int to, const QByteArray& title = "book")
{
    QByteArray text;
    for (int i = from; i < to; ++i) {
        // Each chapter is a title line and 300 copies of one letter cycling through a to z, so
        // chapter 27 is filled with 'b'. With the title "book", chapter 0 takes 16 + 300 + 2 = 318
        // bytes.
        text += title + " chapter " + QByteArray::number(i) + "\r\n" + QByteArray(300, char('a' + i % 26)) + "\r\n";
    }
    return text;
}

// Percent and Chapter are fixed so that a found place can be compared field by field.
TBookPlace Place(const QString& path, int position, const QString& rule = {})
{
    TBookPlace place;
    place.FileName = path;
    place.Position = position;
    place.ChapterRule = rule;
    place.Percent = 12.5;
    place.Chapter = QStringLiteral("第一章");
    return place;
}

} // namespace

class LibraryTest : public ::testing::Test {
protected:
    QString DbFile() const { return app.file("Library.db"); }
    void Move(const QString& from, const QString& to) const
    {
        // The target folder is made first, since QFile::rename does not create folders.
        QDir().mkpath(QFileInfo(to).path());
        ASSERT_TRUE(QFile::rename(from, to));
    }

    TempAppDir app;
};

TEST_F(LibraryTest, APlaceComesBackWithTheBookMovedRenamedOrCopied)
{
    const QString first = app.write("书.txt", Chapters(0, 400));
    {
        // Closing this library before opening the next shows the place reached the file.
        TLibrary library(DbFile());
        EXPECT_FALSE(library.Find(first)) << "never read";
        ASSERT_TRUE(library.Record(Place(first, 777, QStringLiteral("第N章"))));
    }
    TLibrary library(DbFile());
    const QString moved = app.file("别处/改名.txt");
    Move(first, moved);
    // Found by content, since the book now has a new folder and name.
    const std::optional<TBookPlace> place = library.Find(moved);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->Position, 777);
    EXPECT_EQ(place->ChapterRule, QStringLiteral("第N章"));
    EXPECT_EQ(place->Chapter, QStringLiteral("第一章"));
    EXPECT_EQ(place->Percent, 12.5);
    EXPECT_GT(place->LastRead, 0);
    EXPECT_EQ(place->FileName, first) << "where it was last seen, until it is read here";

    // Reading it at the new path makes that path the book's own and the last book read.
    ASSERT_TRUE(library.Record(Place(moved, 900)));
    EXPECT_EQ(library.LastBook(), moved);
    const QString copy = app.write("副本.txt", app.read("别处/改名.txt"));
    EXPECT_EQ(library.Find(copy)->Position, 900) << "two copies are one book";
    ASSERT_TRUE(library.Record(Place(copy, 950)));
    // The original, the moved file and the copy are one entry.
    EXPECT_EQ(library.Books().size(), 1u);
    EXPECT_EQ(library.Find(moved)->Position, 950);
}

// Serialised novels are downloaded again with new chapters at the end, the
// short ones too; other books only share a start with them.
TEST_F(LibraryTest, ABookWithChaptersAddedIsTheSameBookAndOthersAreNot)
{
    struct Case {
        const char* name;
        int chapters; // at first; 20 more come later
    };
    // A short and a long book, so the match cannot depend on there being much text to compare.
    for (const Case c : {Case{"short", 10}, Case{"long", 400}}) {
        SCOPED_TRACE(c.name);
        TempAppDir dir;
        TLibrary library(dir.file("Library.db"));
        const QString book = dir.write("连载.txt", Chapters(0, c.chapters));
        ASSERT_TRUE(library.Record(Place(book, 321)));

        const QString longer = dir.write("连载（更新）.txt", Chapters(0, c.chapters + 20));
        // Twenty chapters appended at the end keep the place.
        ASSERT_TRUE(library.Find(longer));
        EXPECT_EQ(library.Find(longer)->Position, 321);

        QByteArray other = Chapters(0, c.chapters);
        // For the short book, 10 chapters of 318 bytes make 3180, so the changed byte sits at
        // 1590, past the first kilobyte.
        other[other.size() / 2] = '#'; // the same first kilobyte, then another book
        const QString stranger = dir.write("另一本.txt", other + Chapters(0, 20, "other"));
        EXPECT_FALSE(library.Find(stranger));
        EXPECT_FALSE(library.Find(dir.write("空.txt", {}))) << "an empty file is no book";
    }
}

TEST_F(LibraryTest, ABookEditedWhereItLiesKeepsItsPlaceAndItsOtherCopies)
{
    TLibrary library(DbFile());
    const QByteArray text = Chapters(0, 300);
    const QString book = app.write("书.txt", text);
    const QString copy = app.write("副本.txt", text);
    ASSERT_TRUE(library.Record(Place(book, 500)));

    // The file is rewritten in place with other, shorter text.
    app.write("书.txt", "edited " + text.first(5000));
    EXPECT_EQ(library.Find(book)->Position, 500) << "found by its path";
    ASSERT_TRUE(library.Record(Place(book, 600)));
    // The untouched copy still matches the book's recorded content.
    EXPECT_EQ(library.Find(copy)->Position, 600) << "the old copy is still the same book";
    EXPECT_EQ(library.Books().size(), 1u);
}

TEST_F(LibraryTest, PlacesFromBeforeTheLibraryAreTakenOverOnceInTheirOrder)
{
    const QString kept = app.write("读过.txt", Chapters(0, 100));
    const QString old = app.write("旧.txt", Chapters(0, 50, "old"));
    const QString gone = app.file("不在了.txt");
    TLibrary library(DbFile());
    ASSERT_TRUE(library.Record(Place(kept, 42)));

    // One old place whose file is gone, one for a book never recorded and one for a book already
    // read here.
    std::vector<TBookPlace> legacy{Place(gone, 7), Place(old, 8), Place(kept, 9)};
    ASSERT_TRUE(library.TakeOver(legacy, 1'700'000'000'000));
    EXPECT_EQ(library.Find(kept)->Position, 42) << "a book read since keeps its own place";
    EXPECT_EQ(library.Find(old)->Position, 8);
    // Taking over old places leaves the last book read as it was.
    EXPECT_EQ(library.LastBook(), kept);
    const std::vector<TBookPlace> books = library.Books();
    // The book read here comes first, then the old places in the order given.
    ASSERT_EQ(books.size(), 3u);
    EXPECT_EQ(books[1].FileName, gone) << "the latest of the old places first";
    EXPECT_EQ(books[2].FileName, old);

    // A place kept for a missing file is found by path once a file appears there, even with other
    // content.
    app.write("不在了.txt", Chapters(0, 30, "back"));
    EXPECT_EQ(library.Find(gone)->Position, 7) << "found by its path once it is back";
}

TEST_F(LibraryTest, ADamagedFileIsMovedAsideUnderADatedNameAndTheLibraryStartsAgain)
{
    const QString book = app.write("书.txt", Chapters(0, 100));
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"not a database", [&] { app.write("Library.db", QByteArray(8192, 'x')); }},
        {"pages overwritten",
         [&] {
             {
                 TLibrary library(DbFile());
                 for (int i = 0; i < 200; ++i) {
                     // 200 books make the file long enough that three 4096-byte pages written from
                     // offset 4196 land inside it.
                     library.Record(Place(app.write(QStringLiteral("b%1.txt").arg(i), Chapters(i, i + 3)), i));
                 }
             }
             QFile file(DbFile());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(4096 + 100);
             file.write(QByteArray(3 * 4096, '\xA5'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory, so exactly one set-aside file can exist.
        QDir(app.path()).removeRecursively();
        QDir().mkpath(app.path());
        app.write("书.txt", Chapters(0, 100));
        c.damage();
        const QByteArray damaged = app.read("Library.db");

        TLibrary library(DbFile());
        EXPECT_TRUE(library.Rebuilt());
        EXPECT_TRUE(library.Persistent());
        const QStringList aside = QDir(app.path()).entryList({"Library.damaged-*.db"});
        ASSERT_EQ(aside.size(), 1);
        // The name is Library.damaged- followed by eight digits, a dash and six digits.
        EXPECT_TRUE(aside[0].contains(QRegularExpression("^Library\\.damaged-\\d{8}-\\d{6}\\.db$")));
        EXPECT_TRUE(app.read(aside[0]) == damaged) << "kept as it was, for a rescue";
        // The notice is a single line naming the set-aside file.
        EXPECT_EQ(library.Notice().count(u'\n'), 0);
        EXPECT_TRUE(library.Notice().contains(aside[0]));
        EXPECT_TRUE(library.Record(Place(book, 5)));
        EXPECT_EQ(library.Find(book)->Position, 5);
    }
}

// The damage here is at the file's end: the books written first are in its
// first pages and come back, with the heads that know them by content.
TEST_F(LibraryTest, WhatADamagedFileStillHoldsIsSavedIntoTheNewOne)
{
    const QString book = app.write("书.txt", Chapters(0, 100));
    {
        TLibrary library(DbFile());
        ASSERT_TRUE(library.Record(Place(book, 5)));
        // A day of reading statistics is stored for the book, so the rescue has more than places
        // to save.
        ASSERT_TRUE(TReadingStats(library).Add({{*library.BookId(book), QDate(2026, 12, 1), 600000, 9000, 2}}));
        for (int i = 0; i < 300; ++i) {
            // Three hundred filler books grow the file past eight pages, as checked below.
            library.Record(Place(app.write(QStringLiteral("b%1.txt").arg(i), Chapters(i, i + 3, "filler")), i));
        }
    }
    {
        QFile file(DbFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8 * 4096);
        // Only the last two pages are overwritten.
        file.seek(file.size() - 2 * 4096);
        file.write(QByteArray(2 * 4096, '\xA5'));
    }
    TLibrary library(DbFile());
    ASSERT_TRUE(library.Rebuilt());
    const size_t saved = library.Books().size();
    EXPECT_GT(saved, 1u);
    // More than one book comes back, and never more than the 301 recorded.
    EXPECT_LE(saved, 301u);
    const QString moved = app.file("搬走.txt");
    ASSERT_TRUE(QFile::rename(book, moved));
    // Found after a rename, so the rescued data knows the book by content, not only by path.
    ASSERT_TRUE(library.Find(moved)) << "known by its content still";
    EXPECT_EQ(library.Find(moved)->Position, 5);
    // The rescued statistics give the same sum as before the damage.
    EXPECT_EQ(TReadingStats(library).Book(*library.BookId(moved))->Sum, (TReadingSum{600000, 9000, 2, 1}));
}

TEST_F(LibraryTest, ALibraryThatCannotBeWrittenStillKeepsPlacesForTheSession)
{
    const QString book = app.write("书.txt", Chapters(0, 100));
    app.write("file", "not a folder");
    // The library's folder path runs through a plain file, so no database can be created there.
    TLibrary library(app.file("file/Library.db"));
    EXPECT_FALSE(library.Persistent());
    EXPECT_FALSE(library.Rebuilt());
    EXPECT_FALSE(library.Find(book));
    // Places are still recorded and found for the session.
    EXPECT_TRUE(library.Record(Place(book, 99)));
    EXPECT_EQ(library.Find(book)->Position, 99);
    EXPECT_FALSE(library.TakeOver({Place(book, 1)}, 1)) << "not safely on disk";
}

TEST_F(LibraryTest, ASchemaFromALaterReleaseIsUsedAsItIs)
{
    const QString book = app.write("书.txt", Chapters(0, 100));
    {
        TLibrary library(DbFile());
        ASSERT_TRUE(library.Record(Place(book, 10)));
    }
    {
        sqlite::TDatabase db(DbFile());
        // Marks the file with a version above this program's and adds a column it does not know.
        db.Exec("PRAGMA user_version = 99; ALTER TABLE books ADD COLUMN rating INTEGER");
    }
    TLibrary library(DbFile());
    EXPECT_FALSE(library.Rebuilt());
    EXPECT_EQ(library.Find(book)->Position, 10);
    // Writing still works with the unknown column present.
    EXPECT_TRUE(library.Record(Place(book, 11)));
    sqlite::TDatabase db(DbFile());
    sqlite::TStatement version = db.Prepare("PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    // The version stays as the file had it, and the journal mode is WAL.
    EXPECT_EQ(version.Int(0), 99);
    sqlite::TStatement mode = db.Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), QStringLiteral("wal"));
}

// A library from before books had looks takes the new columns and keeps
// what it held.
TEST_F(LibraryTest, AnOlderLibraryGainsTheLookOfBooks)
{
    const QString book = app.write("书.txt", Chapters(0, 100));
    {
        TLibrary library(DbFile());
        ASSERT_TRUE(library.Record(Place(book, 10)));
    }
    {
        sqlite::TDatabase db(DbFile());
        // Drops the newer table and columns and sets the version to 2, giving the file an older
        // library's shape.
        db.Exec("DROP TABLE reading_days; ALTER TABLE books DROP COLUMN length;"
                "ALTER TABLE books DROP COLUMN script; ALTER TABLE books DROP COLUMN clean; PRAGMA user_version = 2;");
    }
    TLibrary library(DbFile());
    EXPECT_FALSE(library.Rebuilt());
    EXPECT_EQ(library.Find(book)->Position, 10);
    // A book from before gets the default look.
    EXPECT_EQ(library.Find(book)->Look, TBookLook());
    TBookPlace place = Place(book, 11);
    place.Look = {QStringLiteral("s2tw"), true};
    ASSERT_TRUE(library.Record(place));
    // A fresh library on the same file reads the look back, so it reached the disk.
    EXPECT_EQ(TLibrary(DbFile()).Find(book)->Look, place.Look);
}

// A sound database that is not a library (another program's, or one whose
// version says more than its tables hold) is set aside like a damaged one.
TEST_F(LibraryTest, ADatabaseWithoutTheLibrarysTablesIsSetAside)
{
    const QString book = app.write("书.txt", Chapters(0, 100));
    {
        sqlite::TDatabase db(DbFile());
        // A books table with only id and path under a version number is still no library.
        db.Exec("CREATE TABLE books(id INTEGER PRIMARY KEY, path TEXT); PRAGMA user_version = 2;");
    }
    TLibrary library(DbFile());
    EXPECT_TRUE(library.Rebuilt());
    EXPECT_TRUE(library.Persistent());
    EXPECT_TRUE(library.Record(Place(book, 5)));
    EXPECT_EQ(library.Find(book)->Position, 5);
}
