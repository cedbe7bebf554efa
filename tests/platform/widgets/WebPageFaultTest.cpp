// Pages a hostile server could send to the page window, each under the
// size limit: none may crash it or hold it for long, and a page beyond what
// rich text lays out at once shows as its plain text.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTextDocument>
#include <cstdio>
#include <functional>

#include "platform/PageText.h"
#include "platform/widgets/WebPage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/WaitFor.h"

namespace {

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

QString nestedTables(int depth)
{
    return repeated(QStringLiteral("<table><tr><td>"), depth) + QStringLiteral("深")
           + repeated(QStringLiteral("</td></tr></table>"), depth);
}

// A table of `rows` rows of two cells inside `around` nested tables.
QString tableIn(int around, int rows)
{
    const QString table = "<table>" + repeated(QStringLiteral("<tr><td>行</td><td>列</td></tr>"), rows) + "</table>";
    return nestedTables(around).replace(QStringLiteral("深"), table);
}

struct TPageCase {
    const char* name;
    std::function<QString()> html;
    bool rich;
};

// The pages: what once froze or killed the window, and the largest that
// still show as rich text.
const std::vector<TPageCase>& pages()
{
    static const std::vector<TPageCase> cases = {
        {"20 nested tables", [] { return nestedTables(20); }, false},
        {"50 nested tables", [] { return nestedTables(50); }, false},
        {"4000 nested tables", [] { return nestedTables(4000); }, false},
        {"40000 table rows",
         [] { return "<table>" + repeated(QStringLiteral("<tr><td>行</td><td>列</td></tr>"), 40000) + "</table>"; },
         false},
        {"200000 list items", [] { return "<ul>" + repeated(QStringLiteral("<li>项"), 200000) + "</ul>"; }, false},
        {"50000 huge images",
         [] { return repeated(QStringLiteral("<img src=x.png width=30000 height=30000>"), 50000); }, false},
        {"one huge image", [] { return QStringLiteral("<img src=x.png width=30000 height=30000>"); }, false},
        // Written as the engine reads them but a plain scan would not.
        {"tables with blanks and entities in their names",
         [] {
             return repeated(QStringLiteral("< t&#97;ble><tr><td>"), 50) + "深"
                    + repeated(QStringLiteral("</td></tr></table>"), 50);
         },
         false},
        {"a size behind a quoted '>'",
         [] { return repeated(QStringLiteral("<img title=\"a>b\" width=30000>"), 2); }, false},
        {"a size written with an entity", [] { return QStringLiteral("<img width=\"&#51;0000\">"); }, false},
        {"a size with an exponent", [] { return QStringLiteral("<p style=\"font-size:1e5px\">大</p>"); }, false},
        {"100000 nested divisions", [] { return repeated(QStringLiteral("<div>"), 100000) + "底"; }, false},
        {"a font of 100000 pixels",
         [] { return QStringLiteral("<p style=\"font-size:100000px\">大</p>"); }, false},
        {"a style sheet of huge margins",
         [] { return QStringLiteral("<style>p { margin-left: 90000px }</style><p>远</p>"); }, false},
        {"3.6 megabytes of text", [] { return repeated(QStringLiteral("新闻"), 600000); }, false},
        {"four nested tables of 900 rows", [] { return tableIn(3, 900); }, false},
        {"four nested tables of 60 rows", [] { return tableIn(3, 60); }, true},
        {"a table of 480 rows", [] { return tableIn(0, 480); }, true},
        {"5000 list items", [] { return "<ul>" + repeated(QStringLiteral("<li>项</li>"), 5000) + "</ul>"; }, false},
        {"1000 list items", [] { return "<ol>" + repeated(QStringLiteral("<li>项</li>"), 1000) + "</ol>"; }, true},
        {"3900 paragraphs",
         [] { return repeated(QStringLiteral("<p>墨舟新版发布，") + QString(20, u'字') + "</p>", 3900); }, false},
        {"3900 short paragraphs", [] { return repeated(QStringLiteral("<p>墨舟新版发布</p>"), 3900); }, true},
        {"40 nested quotations", [] { return repeated(QStringLiteral("<blockquote>引"), 39); }, true},
        {"a news page",
         [] {
             return QStringLiteral("<html><head><title>新闻</title><style>a { color: #336699 } td { font-size: 12px }"
                                   "</style></head><body><table width=760 border=0 cellpadding=4><tr><td bgcolor=#EEEEEE>"
                                   "<a href=\"http://example.com/news.php?id=1234567\">墨舟新版发布</a></td></tr>"
                                   "</table></body></html>");
         },
         true},
    };
    return cases;
}

} // namespace

TEST(WebPageFault, PathologicalPagesShowAsPlainTextAtOnce)
{
    TWebPage page;
    page.resize(420, 300);
    page.show();
    for (const TPageCase& c : pages()) {
        const QString html = c.html();
        ASSERT_LE(html.toUtf8().size(), 4 * 1024 * 1024) << c.name;
        const TWebPage::TPage prepared = TWebPage::Prepare(html);
        EXPECT_EQ(prepared.Rich, c.rich) << c.name;
        QElapsedTimer clock;
        clock.start();
        page.Show(prepared);
        page.document()->size(); // laid out, as the first paint would
        page.viewport()->grab();
        const qint64 ms = clock.elapsed();
        std::printf("  %-32s %s, %lld ms\n", c.name, prepared.Rich ? "rich" : "plain", static_cast<long long>(ms));
        // Generous for the sanitizer build; the window once stood for
        // seconds or minutes on these, or died.
        EXPECT_LT(ms, 2000) << c.name;
    }
}

TEST(WebPageFault, APageBeyondTheBoundsShowsItsTextWithoutMarkup)
{
    const QString html = nestedTables(30)
                         + QStringLiteral("<script>var a = '<b>';</script><p>墨舟&amp;新版&#21457;布&nbsp;了</p>"
                                          "<!-- 注释 --><br>第二行");
    const TWebPage::TPage prepared = TWebPage::Prepare(html);
    EXPECT_FALSE(prepared.Rich);
    EXPECT_EQ(prepared.Text, QStringLiteral("深\n墨舟&新版发布 了\n第二行"));
}

// Through the network, as the corner popup fetches its news.
TEST(WebPageFault, APageThatOnceKilledTheWindowArrivesAsText)
{
    LocalHttpServer server;
    server.reply("/news.php", 200, nestedTables(4000).toUtf8());
    TWebPage page;
    page.show();
    bool shown = false;
    QObject::connect(&page, &TWebPage::Navigated, [&](bool ok) { shown = ok; });
    page.Navigate(server.url("/news.php"));
    ASSERT_TRUE(WaitFor([&] { return shown; }, 10000));
    EXPECT_EQ(page.toPlainText(), QStringLiteral("深"));
}
