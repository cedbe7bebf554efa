#include "download/Bookdownload.h"

#include <QFile>
#include <stdexcept>

#include "arx/Arxbase.h"
#include "arx/net/Arxwebserach.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/MarkedText.h"

// Defined in this order in one unit, so each is built after those it is
// made of.
const QString BookSiteUrl = QStringLiteral("http://" READER_BOOK_SITE_HOST);
const QString BookServerName = QStringLiteral("服务器1");
const QString BookSiteTitle = QStringLiteral("<title>" READER_BOOK_SITE_NAME " - " READER_BOOK_SITE_SLOGAN "</title>");
const int BookSiteTitleLine = 3;
// The site has always been sent "&&" before the key, an empty field between.
const QString SearchNameUrl =
    BookSiteUrl + QStringLiteral("/modules/article/search.php?searchtype=articlename&&searchkey=");
const QString SearchAuthorUrl =
    BookSiteUrl + QStringLiteral("/modules/article/search.php?searchtype=author&&searchkey=");
const QString TxtDownloadUrl =
    QStringLiteral("http://" READER_BOOK_DOWNLOAD_HOST "/modules/article/txtarticle.php?id=");
const QString ZipDownloadUrl = QStringLiteral("http://" READER_BOOK_DOWNLOAD_HOST "/files/article/zip/1/");

namespace {

// The result page's layout: a book every kRowLines lines from kFirstRowLine
// on, until a line of exactly kEndOfRows.
constexpr int kFirstRowLine = 179;
constexpr int kRowLines = 8;
const QString kEndOfRows = QStringLiteral("  ");

const QString kPageFileName = QStringLiteral("book_page.txt");

// Positions count from 1 here and 0 means "not found", the arithmetic the
// site's markers were measured with.
qsizetype Pos(const QString& sub, const QString& text)
{
    return sub.isEmpty() ? 0 : text.indexOf(sub) + 1;
}

// count characters from the 1-based start, cut short at both ends of text:
// a start before the first (after an empty open, at 0) ends them where it
// would have.
QString Copy(const QString& text, qsizetype start, qsizetype count)
{
    if (start < 1) {
        count -= 1 - start;
        start = 1;
    }
    if (count < 1 || start > text.size()) {
        return {};
    }
    return text.mid(start - 1, count);
}

std::out_of_range IndexError(qsizetype index)
{
    return std::out_of_range(QStringLiteral("列表索引越界 (%1)").arg(index).toStdString());
}

// A line of the page; a page too short for it ends the parse.
const QString& Line(const QStringList& lines, int index)
{
    if (index < 0 || index >= lines.size()) {
        throw IndexError(index);
    }
    return lines[index];
}

void WritePageFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        throw platform::saveError(fileName, file.errorString());
    }
}

QStringList ReadPageFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            QStringLiteral("无法读取文件 %1：%2").arg(fileName, file.errorString()).toStdString());
    }
    return platform::splitLines(platform::decodeMarkedText(file.readAll()).Text);
}

} // namespace

TBookServer::TBookServer()
    : FBooks(std::make_unique<arx::TItems<TBookData>>())
    , FHttp(std::make_unique<THttpClient>())
    , FPage(std::make_unique<QStringList>())
{
}

TBookServer::~TBookServer() = default;

void TBookServer::SearchByName(const QString& key)
{
    Request(key);
}

void TBookServer::SearchByAuthor(const QString& key)
{
    Request(key);
}

void TBookServer::Request(const QString& url)
{
    const QString pageFile = arx::GetDataPath() + kPageFileName;
    const QByteArray page = FHttp->Get(url);
    WritePageFile(pageFile, page);
    *FPage = ReadPageFile(pageFile);
    CheckPage(*FPage);
    QFile::remove(pageFile);
}

void TBookServer::CheckPage(const QStringList& lines)
{
    try {
        if (Line(lines, FTitleLine) == FTitle) {
            ParsePage(lines);
        }
    } catch (...) {
        // Whatever the site sends, the rows found so far are the answer.
    }
}

int TBookServer::Count() const
{
    return FBooks->Count();
}

TBookData* TBookServer::Get(int i) const
{
    return FBooks->Get(i);
}

void TBookServer::Cancel()
{
    FHttp->Cancel();
}

TBookServer1::TBookServer1()
{
    FUrl = BookSiteUrl;
    FName = BookServerName;
    FTitle = BookSiteTitle;
    FTitleLine = BookSiteTitleLine;
}

void TBookServer1::SearchByName(const QString& key)
{
    Request(TArxWebSerach().WebSerach(SearchNameUrl, key));
}

void TBookServer1::SearchByAuthor(const QString& key)
{
    Request(TArxWebSerach().WebSerach(SearchAuthorUrl, key));
}

void TBookServer1::ParsePage(const QStringList& lines)
{
    FBooks->Clear();
    for (int r = kFirstRowLine; Line(lines, r) != kEndOfRows; r += kRowLines) {
        // In the list before it is filled: a row cut short by the end of
        // the page still shows what it has.
        auto* book = new TBookData;
        FBooks->Add(book);
        book->Name = CutText(Line(lines, r + 1), QStringLiteral("htm\">"), QStringLiteral("</a>"));
        book->Author = CutText(Line(lines, r + 3), QStringLiteral("\"odd\">"), QStringLiteral("</td>"));
        book->Size = CutText(Line(lines, r + 4), QStringLiteral("\"even\">"), QStringLiteral("</td>"));
        book->Source = FName;
        const QString id = CutId(Line(lines, r + 1), QStringLiteral("<a href=\""), QStringLiteral(".htm"));
        book->TxtUrl = TxtDownloadUrl + id;
        book->ZipUrl = ZipDownloadUrl + id + QStringLiteral(".zip");
    }
}

QString TBookServer1::CutText(const QString& line, const QString& open, const QString& close) const
{
    const qsizetype a = Pos(open, line);
    const qsizetype b = Pos(close, line);
    return Copy(line, a + open.size(), b - a - open.size());
}

QString TBookServer1::CutId(const QString& line, const QString& open, const QString& close) const
{
    const qsizetype a = Pos(open, line);
    const qsizetype b = Pos(close, line);
    const QString part = Copy(line, a + open.size(), b + close.size() - a - open.size());
    const qsizetype e = Pos(close, part);
    qsizetype slash = e;
    while (slash >= 1 && part[slash - 1] != u'/') {
        --slash;
    }
    if (slash < 1) {
        throw IndexError(slash);
    }
    return Copy(part, slash + 1, e - slash - 1);
}
