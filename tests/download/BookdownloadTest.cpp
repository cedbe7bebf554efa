/*
 * Tests the book site's search source TBookServer1: its fixed addresses, the marker cutting it
 * applies to page lines, and whole searches run against a local HTTP server reached through a
 * proxy. Each search test serves a result page built by ResultPage.h and runs SearchByName or
 * SearchByAuthor. It then compares the source's rows, flattened by Rows, with rows built by Row
 * from the same books. The tests show that the earlier rows are replaced only when the request
 * succeeds and the page is taken as a result page, and that the page file is gone afterwards
 * whatever happened.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "download/Bookdownload.h"
#include "platform/HttpClient.h"
#include "tests/download/ResultPage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempAppDir.h"

namespace {

using namespace std::chrono_literals;

// Flattens each book into one '|'-joined string of its six fields, in the source's order, so a
// whole result compares as one list and prints readably on failure.
QStringList Rows(const TBookServer& source)
{
    QStringList rows;
    for (int i = 0; i < source.Count(); ++i) {
        const TBookData* b = source.Get(i);
        rows << QStringList{b->Name, b->Author, b->Size, b->Source, b->TxtUrl, b->ZipUrl}.join(u'|');
    }
    return rows;
}

// Builds the expected flattened row for a book from the first server. A null id marks a row
// without a link and leaves both addresses empty, while id "77" gives TxtDownloadUrl + "77" and
// ZipDownloadUrl + "77.zip".
QString Row(const QString& name, const QString& author, const QString& size, const QString& id)
{
    return QStringList{name,
                       author,
                       size,
                       QStringLiteral("服务器1"),
                       id.isNull() ? QString() : TxtDownloadUrl + id,
                       id.isNull() ? QString() : ZipDownloadUrl + id + ".zip"}
        .join(u'|');
}

// The rows of ThreeBooks(); built on use, after the site's addresses.
QStringList ThreeRows()
{
    return {
        Row("斗破苍穹", "天蚕土豆", "1.2M", "3456"),
        Row("凡人修仙传", "忘语", "15.77M", "77"),
        Row("诛仙", "萧鼎", "2345K", "9001"),
    };
}

TEST(BookSiteAddresses, AreTheSitesFixedAddresses)
{
    EXPECT_EQ(BookSiteUrl, "http://www.shuku.example.com");
    EXPECT_EQ(BookSiteTitle, "<title>书库小说网 - 全本小说TXT免费下载</title>");
    EXPECT_EQ(SearchNameUrl,
              "http://www.shuku.example.com/modules/article/search.php?searchtype=articlename&&searchkey=");
    EXPECT_EQ(SearchAuthorUrl, "http://www.shuku.example.com/modules/article/search.php?searchtype=author&&searchkey=");
    EXPECT_EQ(TxtDownloadUrl, "http://shuku.example.com/modules/article/txtarticle.php?id=");
    EXPECT_EQ(ZipDownloadUrl, "http://shuku.example.com/files/article/zip/1/");
    TBookServer1 source;
    EXPECT_EQ(source.FName, "服务器1");
    // FTitleLine counts from zero: ResultPageLines puts the title fourth, after the doctype, html
    // and head lines.
    EXPECT_EQ(source.FTitleLine, 3);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_THROW(source.Get(0), std::out_of_range);
    EXPECT_THROW(source.Get(-1), std::out_of_range);
}

// The expected texts show the rule CutText follows. The open marker's position counts from one,
// with "not found" giving 0, and the text starts at that position plus the marker's length minus
// one and runs to the first close marker anywhere in the line. With `htm">` (5 characters) missing
// from "0123456789</a>", the start is 0 + 5 - 1 = 4, giving "456789"; an empty open is found at 1
// and starts at 0.
TEST(ResultPageCutting, CountsFromOneAsTheMarkersWereMeasured)
{
    const TBookServer1 source;
    const QString link = R"(  <td class="odd"><a href="http://www.shuku.example.com/book/12/3456.htm">斗破苍穹</a></td>)";
    const struct {
        QString line, open, close, text;
    } texts[] = {
        {link, R"(htm">)", "</a>", "斗破苍穹"},
        {R"(<td class="even">1.2M</td>)", R"("even">)", "</td>", "1.2M"},
        {R"(<td class="odd"></td>)", R"("odd">)", "</td>", ""},
        {"无标记</td>", R"("odd">)", "</td>", ""},
        {R"(<td class="odd">无结尾)", R"("odd">)", "</td>", ""},
        {R"(</td><td class="odd">作者)", R"("odd">)", "</td>", ""}, // the close is sought from the start
        {"0123456789</a>", R"(htm">)", "</a>", "456789"},             // a missing open still counts as 0
        {"0123456789</a>", "", "</a>", "0123456789"},                 // an empty one too, but keeps off the close
        {"</a>0123", "", "</a>", ""},
    };
    for (const auto& c : texts) {
        EXPECT_EQ(source.CutText(c.line, c.open, c.close), c.text) << c.line.toStdString();
    }
    // CutId takes the text between the '/' before the end marker and that marker. ".html" still
    // holds ".htm", so it gives "3456", and "/x/.htm" gives an empty id.
    const struct {
        QString line, id;
    } ids[] = {
        {link, "3456"},
        {R"(<a href="http://shuku.example.com/a/b.htm">b</a>)", "b"},
        {R"(<a href="http://shuku.example.com/12/3456.html">x</a>)", "3456"},
        {R"(<a href="/x/.htm">x</a>)", ""},
    };
    for (const auto& c : ids) {
        EXPECT_EQ(source.CutId(c.line, R"(<a href=")", ".htm"), c.id) << c.line.toStdString();
    }
    // With no '/' before ".htm", no link at all or an empty line, CutId throws std::out_of_range
    // rather than returning an empty id.
    for (const QString line : {R"(<a href="3456.htm">x</a>)", R"(<td class="odd">无链接</td>)", ""}) {
        EXPECT_THROW(source.CutId(line, R"(<a href=")", ".htm"), std::out_of_range) << line.toStdString();
    }
}

// A source asking the site through a proxy on 127.0.0.1, in a program
// directory of its own.
class BookSearch : public ::testing::Test {
protected:
    // Sets the reply the next search request gets; the loops below call it again between searches
    // to change the page.
    void Serve(const QByteArray& page) { site.reply(kSearchPath, 200, page); }

    // The file a search writes the fetched page into; every test checks it is gone once the search
    // returns or throws.
    QString PageFile() const { return app.file("book_page.txt"); }

    // Members are built in this order and torn down in reverse, so the proxy, which takes the
    // server, always has a live server.
    TempAppDir app;
    LocalHttpServer site;
    ScopedHttpProxy proxy{site};
    TBookServer1 source;
};

// Runs the same three books through CRLF, LF alone and CR alone in the Ansi code page, and through
// UTF-8 and both UTF-16 byte orders.
TEST_F(BookSearch, AResultPageGivesItsRowsInPageOrderWhateverItsTextEncoding)
{
    using enum platform::TextEncoding;
    const struct {
        platform::TextEncoding encoding;
        QString lineBreak;
    } cases[] = {{Ansi, "\r\n"}, {Ansi, "\n"}, {Ansi, "\r"}, {Utf8, "\r\n"}, {Utf16LE, "\n"}, {Utf16BE, "\r\n"}};
    // One source serves every case, so each search must replace the rows rather than add to them.
    for (const auto& c : cases) {
        Serve(ResultPage(ThreeBooks(), {.lineBreak = c.lineBreak, .encoding = c.encoding}));
        source.SearchByName(QStringLiteral("仙"));
        EXPECT_EQ(Rows(source), ThreeRows()) << int(c.encoding) << " " << c.lineBreak.size();
        EXPECT_FALSE(QFile::exists(PageFile())) << "the page file is removed";
    }
    // 179 lines precede the first book and each book takes 8, so three books end before index 179
    // + 3 * 8 = 203, where the line of two spaces ends the rows.
    EXPECT_EQ(ResultPageLines(ThreeBooks()).at(203), "  ") << "three rows end at line 203";
    EXPECT_EQ(source.FPage->at(3), BookSiteTitle) << "the page is kept as lines";
}

TEST_F(BookSearch, TheKeyReachesTheSiteInCodePage936AtTheAddressOfItsType)
{
    Serve(ResultPage({}));
    source.SearchByName(QStringLiteral("斗破 a&b"));
    source.SearchByAuthor(QStringLiteral("天蚕土豆"));
    source.SearchByName(QString());
    source.SearchByAuthor(QStringLiteral("爲#+"));
    // Through the proxy, each recorded target is the full search URL with the key appended.
    const std::vector<HttpSeen> seen = site.requests();
    ASSERT_EQ(seen.size(), 4u);
    const std::string name = SearchNameUrl.toStdString();
    const std::string author = SearchAuthorUrl.toStdString();
    // The key arrives as code page 936 bytes with every byte written as %XX: the four characters "
    // a&b" give four escapes, not raw characters.
    EXPECT_EQ(seen[0].target, name + "%B6%B7%C6%C6%20%61%26%62");
    EXPECT_EQ(seen[1].target, author + "%CC%EC%B2%CF%CD%C1%B6%B9");
    EXPECT_EQ(seen[2].target, name) << "an empty key is still sent";
    // '#' and '+' are escaped too, so neither can cut the query at a fragment or turn into a
    // blank.
    EXPECT_EQ(seen[3].target, author + "%A0%91%23%2B");
}

// Each case first fills the rows with a full search and then serves a page that is not a whole
// result.
TEST_F(BookSearch, PagesThatAreNotWholeResultsKeepOrCutTheRows)
{
    QList<BookRow> linkless = ThreeBooks();
    linkless[1].link.clear();
    // The second book starts at index 179 + 8 = 187, so cutting at 190 keeps its <tr>, name and
    // TXT link lines and drops its author line onward, leaving only the name.
    const int secondRow = 179 + 8;
    // A page whose title line differs at all, even by a trailing blank, or that is too short or
    // not text, leaves the earlier rows. A row without a link gives its author and size but no
    // name or addresses, and no later row is read.
    const struct {
        const char* what;
        QByteArray page;
        QStringList rows;
    } cases[] = {
        {"no books found", ResultPage({}), {}},
        {"title differs by one character",
         ResultPage({ThreeBooks()[0]}, {.title = BookSiteTitle.chopped(1) + "]"}),
         ThreeRows()},
        {"title with a blank after it", ResultPage({ThreeBooks()[0]}, {.title = BookSiteTitle + " "}), ThreeRows()},
        {"shorter than four lines", "<html>\r\n<head>\r\n", ThreeRows()},
        {"a page that is not text", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11), ThreeRows()},
        {"ends before the end line", ResultPage(ThreeBooks().mid(0, 2), {.endLine = false}),
         ThreeRows().mid(0, 2)},
        {"ends inside a row", ResultPage(ThreeBooks(), {.cutAt = secondRow + 3}),
         {ThreeRows()[0], "凡人修仙传|||||"}},
        {"a row without a link ends the rows there", ResultPage(linkless),
         {ThreeRows()[0], Row("", "忘语", "15.77M", QString())}},
    };
    // Searching twice per case makes every case start from the same three rows, whatever the case
    // before left.
    for (const auto& c : cases) {
        Serve(ResultPage(ThreeBooks()));
        source.SearchByName("x");
        Serve(c.page);
        source.SearchByName("x");
        EXPECT_EQ(Rows(source), c.rows) << c.what;
        EXPECT_FALSE(QFile::exists(PageFile())) << c.what;
    }
}

TEST_F(BookSearch, AFailedRequestThrowsAndLeavesTheRowsAndNoPageFile)
{
    // The short time-out lets the case where the server never answers fail within half a second.
    source.FHttp->TimeoutMs = 500;
    Serve(ResultPage(ThreeBooks()));
    source.SearchByName("x");
    // Each failure must throw THttpError with the HTTP status, or 0 when no answer came; a 302
    // counts as a failure.
    const struct {
        const char* what;
        HttpReply reply;
        int status;
    } cases[] = {
        {"not found", {.status = 404, .body = ResultPage({})}, 404},
        {"server error", {.status = 500}, 500},
        {"redirect", {.status = 302, .location = "http://www.shuku.example.com/"}, 302},
        {"never answers", {.hang = true}, 0},
    };
    for (const auto& c : cases) {
        site.reply(kSearchPath, c.reply);
        try {
            source.SearchByName("x");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const THttpError& e) {
            EXPECT_EQ(e.Status(), c.status) << c.what;
        }
        EXPECT_EQ(Rows(source), ThreeRows()) << c.what;
        EXPECT_FALSE(QFile::exists(PageFile())) << c.what;
    }
}

// A name search and then an author search: the second page's single row replaces all three.
TEST_F(BookSearch, TwoSearchesInARowTheSecondReplacesTheRows)
{
    Serve(ResultPage(ThreeBooks()));
    source.SearchByName(QStringLiteral("仙"));
    Serve(ResultPage({{QStringLiteral("斗罗大陆"), QStringLiteral("唐家三少"), QStringLiteral("8M"),
                       QStringLiteral("http://www.shuku.example.com/book/3/300.htm")}}));
    source.SearchByAuthor(QStringLiteral("唐家三少"));
    EXPECT_EQ(Rows(source), QStringList{Row("斗罗大陆", "唐家三少", "8M", "300")});
}

TEST_F(BookSearch, APageFileThatCannotBeWrittenFailsTheSearch)
{
    Serve(ResultPage(ThreeBooks()));
    source.SearchByName("x");
    // A folder at the page file's path keeps the file from being written, which must surface as
    // std::runtime_error and leave the earlier rows.
    ASSERT_TRUE(QDir().mkdir(PageFile()));
    Serve(ResultPage({}));
    EXPECT_THROW(source.SearchByName("x"), std::runtime_error);
    EXPECT_EQ(Rows(source), ThreeRows());
}

} // namespace
