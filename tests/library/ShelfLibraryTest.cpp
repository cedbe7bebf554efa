/*
 * Tests the library's shelf. Imported books take their title and author from the file name or the
 * opening lines, and a known book is matched by content even after its file moves. A title the
 * reader gave survives further reading, a book can be pointed at a new file, and a database in the
 * first schema is upgraded. Each test uses its own temporary directory and database file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "library/Library.h"
#include "library/Sqlite.h"
#include "tests/support/TempAppDir.h"

namespace {

// The text is the title, a blank line, then chapter lines that name the title and carry 200 copies
// of a letter, with CRLF line endings. Different titles give different content, so books do not
// match each other.
QByteArray Text(const QByteArray& title, int chapters = 50)
{
    QByteArray text = title + "\r\n\r\n";
    for (int i = 0; i < chapters; ++i) {
        text += "chapter " + QByteArray::number(i) + " of " + title + "\r\n" + QByteArray(200, char('a' + i % 26));
    }
    return text;
}

// The optional from `Read` is dereferenced unchecked, so the file must be readable.
TFoundBook Found(const QString& path)
{
    return *TFoundBook::Read(path);
}

// Gives null when no book has the title. Callers that dereference straight away crash the test
// rather than fail it.
const TShelfBook* ByTitle(const std::vector<TShelfBook>& shelf, const QString& title)
{
    const auto found = std::find_if(shelf.begin(), shelf.end(), [&](const TShelfBook& b) { return b.Title == title; });
    return found == shelf.end() ? nullptr : &*found;
}

} // namespace

class ShelfLibraryTest : public ::testing::Test {
protected:
    TempAppDir app;
};

TEST_F(ShelfLibraryTest, ImportedBooksAreNamedAndUnreadAndAKnownOneComesBack)
{
    TLibrary library(app.file("Library.db"));
    // A file name of the form `《title》作者：author` yields both names.
    const QString read = app.write("《读过的书》作者：甲.txt", Text("read"));
    // Recording a position makes the book known and read before any import.
    ASSERT_TRUE(library.Record({.FileName = read, .Position = 100}));
    const QString fresh = app.write("新书-乙.txt", Text("fresh"));
    // The title comes from the file name, while the author comes from the `作者：` line in the text.
    const QString inText = app.write("无名.txt", QStringLiteral("无名之书\r\n作者：丙\r\n").toUtf8() + Text("x"));

    // `Import` returns how many books it added: two of the three, since the first was already
    // recorded.
    EXPECT_EQ(library.Import({Found(read), Found(fresh), Found(inText)}), 2) << "the book read is known";
    std::vector<TShelfBook> shelf = library.Shelf();
    ASSERT_EQ(shelf.size(), 3u);
    EXPECT_EQ(ByTitle(shelf, QStringLiteral("读过的书"))->Author, QStringLiteral("甲"));
    // Only the book that was read has a last-read time. Imported books keep 0.
    EXPECT_GT(ByTitle(shelf, QStringLiteral("读过的书"))->LastRead, 0);
    const TShelfBook* added = ByTitle(shelf, QStringLiteral("新书"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Author, QStringLiteral("乙"));
    EXPECT_EQ(added->LastRead, 0) << "unread";
    EXPECT_EQ(added->Size, QFile(fresh).size());
    EXPECT_GT(added->Added, 0);
    EXPECT_EQ(ByTitle(shelf, QStringLiteral("无名"))->Author, QStringLiteral("丙"));

    // Off the shelf, its file moved: an import finds it by content.
    const qint64 id = ByTitle(shelf, QStringLiteral("读过的书"))->Id;
    // Taking the book off the shelf hides it but keeps its record, position included.
    ASSERT_TRUE(library.SetOnShelf(id, false));
    EXPECT_EQ(library.Shelf().size(), 2u);
    QDir().mkpath(app.file("新家"));
    const QString moved = app.file("新家/别名.txt");
    ASSERT_TRUE(QFile::rename(read, moved));
    // Nothing new is added: the moved file matches the hidden book by content, which comes back
    // with its new path.
    EXPECT_EQ(library.Import({Found(moved)}), 0);
    shelf = library.Shelf();
    EXPECT_EQ(shelf.size(), 3u);
    EXPECT_EQ(ByTitle(shelf, QStringLiteral("读过的书"))->Path, moved) << "its old file was gone";
    // The reading position survives the move.
    EXPECT_EQ(library.Find(moved)->Position, 100);

    // A copy met while the book's own file is there leaves it where it is.
    const QString copy = app.write("副本.txt", app.read("新书-乙.txt"));
    // The copy matches 新书, whose own file still exists, so nothing is added and the path stays.
    EXPECT_EQ(library.Import({Found(copy)}), 0);
    EXPECT_EQ(ByTitle(library.Shelf(), QStringLiteral("新书"))->Path, fresh);
}

TEST_F(ShelfLibraryTest, TheReadersTitleAndANewPlaceForAMissingFileStay)
{
    TLibrary library(app.file("Library.db"));
    const QString book = app.write("书.txt", Text("book"));
    ASSERT_TRUE(library.Record({.FileName = book, .Position = 7}));
    const qint64 id = library.Shelf().at(0).Id;
    // The title is stored without its surrounding spaces.
    ASSERT_TRUE(library.Rename(id, QStringLiteral(" 真名 "), QStringLiteral("某人")));
    EXPECT_EQ(library.Shelf().at(0).Title, QStringLiteral("真名"));
    // Recording the book again must not overwrite the names the reader gave.
    ASSERT_TRUE(library.Record({.FileName = book, .Position = 8}));
    EXPECT_EQ(library.Shelf().at(0).Author, QStringLiteral("某人")) << "reading it keeps the reader's names";

    const QString elsewhere = app.file("别处.txt");
    ASSERT_TRUE(QFile::rename(book, elsewhere));
    // A different file now sits at the old path, so the book can only be found through `Relocate`.
    app.write("书.txt", "something else entirely");
    ASSERT_TRUE(library.Relocate(id, elsewhere));
    EXPECT_EQ(library.Shelf().at(0).Path, elsewhere);
    EXPECT_EQ(library.Find(elsewhere)->Position, 8);
}

// A library the first release wrote: its books get titles from their names.
TEST_F(ShelfLibraryTest, AFirstVersionLibraryIsMigrated)
{
    // The file name carries the title and author that the upgrade fills in.
    const QString book = app.write("《旧书》作者：丁.txt", Text("old"));
    {
        sqlite::TDatabase db(app.file("Library.db"));
        // Builds the first schema by hand: `books` without title or author columns, a `heads`
        // table, and `user_version` 1.
        db.Exec("CREATE TABLE books(id INTEGER PRIMARY KEY, path TEXT NOT NULL, size INTEGER NOT NULL DEFAULT -1,"
                " modified INTEGER NOT NULL DEFAULT 0, added INTEGER NOT NULL,"
                " last_read INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL DEFAULT 0,"
                " encoding INTEGER NOT NULL DEFAULT -1, chapter_rule TEXT NOT NULL DEFAULT '',"
                " percent REAL NOT NULL DEFAULT 0, chapter TEXT NOT NULL DEFAULT '');"
                "CREATE INDEX books_path ON books(path); CREATE INDEX books_last_read ON books(last_read);"
                "CREATE TABLE heads(head_length INTEGER NOT NULL, head BLOB NOT NULL, lead BLOB NOT NULL,"
                " book INTEGER NOT NULL REFERENCES books(id) ON DELETE CASCADE, PRIMARY KEY(head_length, head));"
                "CREATE INDEX heads_lead ON heads(lead); CREATE INDEX heads_book ON heads(book);"
                "PRAGMA user_version = 1;");
        sqlite::TStatement insert =
            db.Prepare("INSERT INTO books(path, added, last_read, position) VALUES(?, 1, 1700000000000, 55)");
        insert.Bind(1, book).Run();
    }
    TLibrary library(app.file("Library.db"));
    ASSERT_EQ(library.Shelf().size(), 1u);
    EXPECT_EQ(library.Shelf()[0].Title, QStringLiteral("旧书"));
    EXPECT_EQ(library.Shelf()[0].Author, QStringLiteral("丁"));
    EXPECT_EQ(library.Find(book)->Position, 55);
    sqlite::TDatabase db(app.file("Library.db"));
    sqlite::TStatement version = db.Prepare("PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    // Opening the library raised the stored version to the current schema.
    EXPECT_EQ(version.Int(0), TLibraryDatabase::SchemaVersion());
}
