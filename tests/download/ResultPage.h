#pragma once

// Result pages of the novel site as its server sends them: the title on
// line 3, one book in every 8 lines from line 179 on, then a line of two
// spaces.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "download/Bookdownload.h"
#include "platform/MarkedText.h"

struct BookRow {
    QString name;
    QString author;
    QString size = QStringLiteral("1.2M");
    // The book's link on the page; empty for a row without one.
    QString link = QStringLiteral("http://www.shuku.example.com/book/12/3456.htm");
};

struct PageLayout {
    QString title = BookSiteTitle;
    bool endLine = true;
    // The page ends before this line (0 = after the last).
    int cutAt = 0;
    QString lineBreak = QStringLiteral("\r\n");
    platform::TextEncoding encoding = platform::TextEncoding::Ansi;
};

inline QStringList ResultPageLines(const QList<BookRow>& rows, const PageLayout& layout = {})
{
    QStringList lines = {QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">"),
                         QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">"), QStringLiteral("<head>"),
                         layout.title};
    while (lines.size() < 179) {
        lines << QStringLiteral("<div class=\"nav\"><a href=\"/sort%1/1.htm\">分类%1</a></div>").arg(lines.size());
    }
    for (const BookRow& row : rows) {
        lines << QStringLiteral("<tr>")
              << (row.link.isEmpty()
                      ? QStringLiteral("  <td class=\"odd\">%1</td>").arg(row.name)
                      : QStringLiteral("  <td class=\"odd\"><a href=\"%1\">%2</a></td>").arg(row.link, row.name))
              << QStringLiteral("  <td class=\"even\"><a href=\"/modules/article/txtarticle.php\">TXT下载</a></td>")
              << QStringLiteral("  <td class=\"odd\">%1</td>").arg(row.author)
              << QStringLiteral("  <td class=\"even\">%1</td>").arg(row.size)
              << QStringLiteral("  <td class=\"odd\">2011-05-20</td>")
              << QStringLiteral("  <td class=\"even\" align=\"center\">连载中</td>") << QStringLiteral("</tr>");
    }
    if (layout.endLine) {
        lines << QStringLiteral("  ") << QStringLiteral("</table>") << QStringLiteral("</html>");
    }
    if (layout.cutAt > 0) {
        lines = lines.mid(0, layout.cutAt);
    }
    return lines;
}

inline QByteArray ResultPage(const QList<BookRow>& rows, const PageLayout& layout = {})
{
    return platform::encodeMarkedText(ResultPageLines(rows, layout).join(layout.lineBreak) + layout.lineBreak,
                                      layout.encoding);
}

// Three books, as the tests search for them.
inline QList<BookRow> ThreeBooks()
{
    return {
        {QStringLiteral("斗破苍穹"), QStringLiteral("天蚕土豆"), QStringLiteral("1.2M"),
         QStringLiteral("http://www.shuku.example.com/book/12/3456.htm")},
        {QStringLiteral("凡人修仙传"), QStringLiteral("忘语"), QStringLiteral("15.77M"),
         QStringLiteral("http://www.shuku.example.com/book/0/77.htm")},
        {QStringLiteral("诛仙"), QStringLiteral("萧鼎"), QStringLiteral("2345K"),
         QStringLiteral("http://www.shuku.example.com/book/9/9001.htm")},
    };
}

inline const std::string kSearchPath = "/modules/article/search.php";
