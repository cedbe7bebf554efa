/*
 * Checks the record format in `syncrecord`. Written books and bookmark lists read back equal. A
 * record with a higher format number reads as `nullopt`. Malformed or out-of-range content throws
 * `TSyncError`. A second test covers `DavListing`, which turns a WebDAV multistatus reply into a
 * map from file name to version tag.
 */
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include "sync/SyncRecord.h"
#include "sync/WebDavClient.h"

namespace {

TSyncBook SampleBook()
{
    TSyncBook book;
    // The identity is two 20-byte filler values and a head length of 65536; the corrupted-hex and
    // head-length cases below edit these fields in the written text.
    book.Identity = {QByteArray(20, '\x01'), QByteArray(20, '\x02'), 65536};
    book.Size = 8'000'000;
    book.Title = QStringLiteral("诡秘之主");
    book.Author = QStringLiteral("爱潜水的乌贼");
    book.Named = true;
    book.NamedTime = 1'765'000'000'000;
    // Quotes and a newline in the chapter check that the writer escapes text.
    book.Place = {123456, 37.5, QStringLiteral("第12章 \"引号\"\n换行"), 1'765'000'000'001, QStringLiteral("id"),
                  QStringLiteral("书房")};
    return book;
}

} // namespace

TEST(SyncRecord, BooksAndBookmarksComeBackAsWritten)
{
    const TSyncBook book = SampleBook();
    EXPECT_EQ(syncrecord::ReadBook(syncrecord::Write(book)), book);
    // A bookmark named after a long selection, as the add dialog allows.
    const TSyncBookmarks marks{{{QStringLiteral("第一处"), QStringLiteral("-12"), 5}, {QString(32767, u'长'), "1", 6}},
                               {{"x", "7", 9}}};
    EXPECT_EQ(syncrecord::ReadBookmarks(syncrecord::Write(marks)), marks);
    EXPECT_EQ(book.Key().size(), 40);
}

TEST(SyncRecord, ALaterFormatIsLeftAloneAndGarbageIsRefused)
{
    QByteArray later = syncrecord::Write(SampleBook());
    // Only the format number changes, and that gives `nullopt` rather than an error. The edit
    // depends on `Write` emitting exactly `"format": 1`.
    later.replace("\"format\": 1", "\"format\": 2");
    EXPECT_EQ(syncrecord::ReadBook(later), std::nullopt);

    const QByteArray good = syncrecord::Write(SampleBook());
    // Each edited variant depends on `Write`'s exact spacing. If a `replace` found nothing, the
    // bytes would stay valid, and the `EXPECT_THROW` would fail.
    const QByteArray garbage[] = {
        "",
        "<html>502 Bad Gateway</html>",
        "[]",
        "{\"format\": \"1\"}",
        QByteArray(good).replace("\"position\": 123456", "\"position\": -5"),
        QByteArray(good).replace("\"position\": 123456", "\"position\": 1e300"),
        QByteArray(good).replace("\"percent\": 37.5", "\"percent\": 370"),
        QByteArray(good).replace("\"named\": true", "\"named\": 1"),
        QByteArray(good).replace("\"headLength\": 65536", "\"headLength\": 99999999"),
        QByteArray(good).replace("0101010101", "zz01010101"),
        QByteArray(good).replace("\"title\": \"诡秘之主\"", "\"title\": \"" + QByteArray(70000, 'a') + "\""),
    };
    for (const QByteArray& bytes : garbage) {
        SCOPED_TRACE(bytes.left(80).toStdString());
        EXPECT_THROW(syncrecord::ReadBook(bytes), TSyncError);
    }
    // A bookmark entry that is a number instead of an object is refused as well.
    EXPECT_THROW(syncrecord::ReadBookmarks("{\"format\":1,\"bookmarks\":[1],\"deleted\":[]}"), TSyncError);
}

TEST(SyncRecord, AListingGivesTheFilesWithTheirVersions)
{
    // The listing mixes a folder entry (skipped), an absolute href with `%20` (decoded, kept as a
    // name alone), and an element in a foreign namespace (ignored).
    const QByteArray listing = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
<D:response><D:href>/dav/mozhou-reader/books/</D:href>
<D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype><D:getetag>"d"</D:getetag></D:prop></D:propstat>
</D:response>
<D:response><D:href>http://host/dav/mozhou-reader/books/ab%20c.json</D:href>
<D:propstat><D:prop><D:resourcetype/><D:getetag>"1-2-3"</D:getetag></D:prop></D:propstat></D:response>
<x:response xmlns:x="other"><x:href>/not/dav.json</x:href></x:response>
</D:multistatus>)";
    const std::map<QString, QByteArray> files = DavListing(listing);
    ASSERT_EQ(files.size(), 1u);
    // The version tag keeps its quotes.
    EXPECT_EQ(files.at(QStringLiteral("ab c.json")), QByteArray("\"1-2-3\""));
    for (const QByteArray& bad :
         {QByteArray("not xml"), QByteArray("<a/>"), QByteArray("<D:multistatus xmlns:D=\"DAV:\">")}) {
        EXPECT_THROW(DavListing(bad), TSyncError);
    }
}
