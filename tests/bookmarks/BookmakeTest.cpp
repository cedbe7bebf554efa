/*
 * Checks TBookmark, which stores bookmarks in Bookmark.xml. The tests cover where the file is
 * placed, the exact bytes written (declaration, tab indentation, escaping, line ends), round-trips
 * of titles outside GB2312, and duplicates, deletes and clears that only reach the file through
 * Save. Reading is lenient about element names, extra attributes and pos values, but any malformed
 * or unsupported content makes Load throw and leaves the file byte-for-byte unchanged. Each test
 * runs in its own TempAppDir, and the BookmarkFiles helpers read results back through a fresh
 * store.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "arx/Arxbase.h"
#include "bookmarks/Bookmake.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "tests/bookmarks/BookmarkFiles.h"
#include "tests/support/TempAppDir.h"

namespace {

// Every written file starts with this line ending in \n, even when the file that was read used
// \r\n.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";

} // namespace

TEST(BookmarkStore, FreshInstallCreatesAnEmptyFileInTheDataFolder)
{
    TempAppDir app;
    TBookmark file;
    // The constructor only works out FileName. The first Load creates the file as an empty <Root/>
    // and loads zero bookmarks.
    EXPECT_EQ(file.FileName, app.file("Bookmark.xml"));
    EXPECT_FALSE(QFile::exists(file.FileName)) << "the constructor touches no file";
    file.Load();
    EXPECT_EQ(file.FBook->Count(), 0);
    EXPECT_EQ(app.read("Bookmark.xml"), kDeclaration + "<Root/>\n");
}

TEST(BookmarkStore, FollowsConfigIniWhenTheProgramFolderIsReadOnly)
{
    TempAppDir app;
    TempAppDir user;
    platform::setExecutableDirectoryOverride(app.path());
    platform::setUserDataDirectoryOverride(user.path());
    // The probe reports every folder as unwritable, so the file is expected in the user data
    // folder rather than the program folder; the probe and user override are reset once the store
    // has finished.
    platform::setWritableProbe([](const QString&) { return false; });
    TBookmark file;
    file.Load();
    platform::setWritableProbe({});
    platform::setUserDataDirectoryOverride({});
    EXPECT_TRUE(QFile::exists(user.file("Bookmark.xml")));
    EXPECT_FALSE(QFile::exists(app.file("Bookmark.xml")));
}

TEST(BookmarkStore, AMissingFolderIsAnErrorNotAFolder)
{
    TempAppDir app;
    TBookmark file;
    file.FileName = app.file("gone/Bookmark.xml");
    // Load must throw rather than create the missing gone folder.
    EXPECT_THROW(file.Load(), std::runtime_error);
    EXPECT_FALSE(QDir(app.file("gone")).exists());
}

TEST(BookmarkStore, FileLayoutByteForByte)
{
    TempAppDir app;
    TBookmark file;
    file.Load();
    Append(file, QStringLiteral("第三章"), QStringLiteral("982"));
    Append(file, QStringLiteral("a&b<c>\"d\""), QStringLiteral("0"));
    file.Save();
    // The Chinese title is written in the bytes platform::encodeAnsi gives. XML specials are
    // escaped, so a&b<c>"d" becomes a&amp;b&lt;c&gt;&quot;d&quot;, and reading back restores the
    // original.
    EXPECT_EQ(app.read("Bookmark.xml"),
              kDeclaration + "<Root>\n\t<Bookmark title=\"" + platform::encodeAnsi(QStringLiteral("第三章"))
                  + "\" pos=\"982\"/>\n\t<Bookmark title=\"a&amp;b&lt;c&gt;&quot;d&quot;\" pos=\"0\"/>\n</Root>\n");
    EXPECT_EQ(LoadTitles(), (QStringList{"第三章@982", "a&b<c>\"d\"@0"}));
}

TEST(BookmarkStore, TitlesBeyondGb2312ComeBackUnchanged)
{
    TempAppDir app;
    // Traditional characters, an emoji and an Extension B character are outside GB2312; only the
    // round trip is checked, not how they are stored.
    const QString title = QStringLiteral("龍騰 \U0001F4D6 第𠀀章");
    TBookmark file;
    file.Load();
    Append(file, title, QStringLiteral("7"));
    file.Save();
    EXPECT_EQ(LoadTitles(), QStringList{title + QStringLiteral("@7")});
}

TEST(BookmarkStore, DuplicatesDeleteAndClear)
{
    TempAppDir app;
    {
        TBookmark file;
        file.Load();
        Append(file, QStringLiteral("同"), QStringLiteral("5"));
        Append(file, QStringLiteral("同"), QStringLiteral("5"));
        Append(file, QStringLiteral("三"), QStringLiteral("9"));
        file.Save();
    }
    EXPECT_EQ(LoadTitles(), (QStringList{"同@5", "同@5", "三@9"}));
    {
        TBookmark file;
        file.Load();
        // Delete(1) removes the second 同; Delete(5) is past the end and leaves the two remaining
        // items alone.
        file.FBook->Delete(1);
        file.FBook->Delete(5);
        file.Save();
    }
    EXPECT_EQ(LoadTitles(), (QStringList{"同@5", "三@9"}));
    {
        TBookmark file;
        file.Load();
        file.FBook->Clear();
        // Clear only changes the list in memory; the file still holds both bookmarks until Save.
        EXPECT_EQ(LoadTitles().size(), 2) << "nothing is written before Save";
        file.Save();
    }
    EXPECT_EQ(app.read("Bookmark.xml"), kDeclaration + "<Root/>\n");
}

TEST(BookmarkStore, AnyElementWithBothAttributesIsABookmark)
{
    TempAppDir app;
    // Mark is not named Bookmark and carries an extra attribute, the second element has an empty
    // title, a non-numeric pos and text content, and the file uses \r\n. Both elements are still
    // read.
    app.write("Bookmark.xml", "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Root>\r\n"
                              "  <Mark pos=\"12\" extra=\"x\" title=\"one\"/>\r\n"
                              "  <Bookmark title=\"\" pos=\"not a number\">ignored</Bookmark>\r\n</Root>");
    TBookmark file;
    file.Load();
    EXPECT_EQ(Titles(file), (QStringList{"one@12", "@not a number"}));
    file.Save();
    // On save, each is rewritten as a Bookmark element with only title and pos, tab-indented and
    // with \n line ends.
    EXPECT_EQ(app.read("Bookmark.xml"), kDeclaration
                                            + "<Root>\n\t<Bookmark title=\"one\" pos=\"12\"/>\n"
                                              "\t<Bookmark title=\"\" pos=\"not a number\"/>\n</Root>\n");
}

TEST(BookmarkStore, BadFilesFailTheLoadAndStayUntouched)
{
    TempAppDir app;
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";
    // The cases are: a missing title, a missing pos, a comment, loose text, an unclosed element,
    // nested entity expansion and an external entity reference. Each must make Load throw.
    const QList<QByteArray> bad = {
        head + "<Root><Bookmark pos=\"1\"/></Root>",
        head + "<Root><Bookmark title=\"t\"/></Root>",
        head + "<Root><Bookmark title=\"t\" pos=\"1\"/><!-- a note --></Root>",
        head + "<Root>loose text</Root>",
        head + "<Root><Bookmark title=\"t\" pos=\"1\"></Root>",
        head + "<!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><Root><Bookmark title=\"&c;\" pos=\"1\"/></Root>",
        head + "<!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Root><Bookmark title=\"&x;\" pos=\"1\"/></Root>",
    };
    for (const QByteArray& bytes : bad) {
        app.write("Bookmark.xml", bytes);
        TBookmark file;
        EXPECT_THROW(file.Load(), std::runtime_error) << bytes.constData();
        // A failed Load must not rewrite the file, so the bytes read back match those written.
        EXPECT_EQ(app.read("Bookmark.xml"), bytes);
    }
}
