// A result page of the novel site is bytes a server sends. Read into lines
// as a fetched page is, it must be checked and parsed without a crash and
// without any error but a line index out of range; every book taken from
// it must be cut from its own row. The cutting helpers meet any line and
// markers: CutText as its contract and the site's 1-based arithmetic say,
// CutId either a segment without "/" or std::out_of_range.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "download/Bookdownload.h"
#include "platform/MarkedText.h"

namespace {

// The rows of a result page: a book every kRowLines lines from
// kFirstRowLine on, until a line of exactly two spaces.
constexpr int kFirstRowLine = 179;
constexpr int kRowLines = 8;
const QString kEndOfRows = QStringLiteral("  ");

using fuzz::require;

TBookServer1& source()
{
    static TBookServer1 server;
    return server;
}

// CutText from its contract, in 0-based terms: the text after the first
// open up to the first close. A missing open counts as found at the line's
// start with the open's length still skipped (the site's 1-based arithmetic,
// where a missing marker is at position 0); an empty open is at the start.
// No close, or a close that starts before the text would, gives nothing.
QString referenceCutText(const QString& line, const QString& open, const QString& close)
{
    const qsizetype openAt = open.isEmpty() ? -1 : line.indexOf(open);
    const qsizetype closeAt = close.isEmpty() ? -1 : line.indexOf(close);
    if (closeAt < 0) {
        return {};
    }
    const qsizetype start = std::max<qsizetype>(openAt + open.size(), 0);
    return closeAt > start ? line.mid(start, closeAt - start) : QString();
}

// The CutId of a row that does not throw; the check of its result is
// separate.
bool cutsId(const QString& line, QString& id)
{
    try {
        id = source().CutId(line, QStringLiteral("<a href=\""), QStringLiteral(".htm"));
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// How many books ParsePage leaves: every row whose first line is there and
// is not the end, the last one perhaps cut short by the end of the page or
// by a link without an id.
int referenceBookCount(const QStringList& lines)
{
    int count = 0;
    for (int r = kFirstRowLine; r < lines.size() && lines[r] != kEndOfRows; r += kRowLines) {
        ++count;
        QString id;
        if (r + 4 >= lines.size() || !cutsId(lines[r + 1], id)) {
            break;
        }
    }
    return count;
}

void checkBooks(const QStringList& lines)
{
    TBookServer1& server = source();
    require(server.Count() == referenceBookCount(lines), "book count");
    for (int i = 0; i < server.Count(); ++i) {
        const TBookData* book = server.Get(i);
        const int r = kFirstRowLine + i * kRowLines;
        const auto lineAt = [&lines](int index) { return index < lines.size() ? lines[index] : QString(); };
        require(lineAt(r + 1).contains(book->Name), "name from its row");
        require(lineAt(r + 3).contains(book->Author), "author from its row");
        require(lineAt(r + 4).contains(book->Size), "size from its row");
        if (book->TxtUrl.isEmpty()) {
            continue; // the row the page ended in
        }
        require(book->Source == server.FName, "source");
        require(book->TxtUrl.startsWith(TxtDownloadUrl), "txt address");
        const QString id = book->TxtUrl.mid(TxtDownloadUrl.size());
        require(!id.contains(u'/') && lineAt(r + 1).contains(id), "id from its link");
        require(book->ZipUrl == ZipDownloadUrl + id + QStringLiteral(".zip"), "zip address");
    }
}

void checkPage(const QByteArray& bytes)
{
    // As Request reads the stored page back.
    const QStringList lines = platform::splitLines(platform::decodeMarkedText(bytes).Text);
    TBookServer1& server = source();
    server.FBooks->Clear();
    server.CheckPage(lines);
    const bool isResultPage = lines.size() > server.FTitleLine && lines[server.FTitleLine] == server.FTitle;
    if (isResultPage) {
        checkBooks(lines);
    } else {
        require(server.Count() == 0, "a page that is no result page adds nothing");
    }
    try {
        server.ParsePage(lines);
    } catch (const std::out_of_range&) {
        // A page too short for its rows, or a link without an id.
    }
    checkBooks(lines);
}

void checkCutting(const QByteArray& bytes)
{
    const QList<QByteArray> parts = bytes.split('\x01');
    if (parts.size() != 3) {
        return;
    }
    const QString line = QString::fromUtf8(parts[0]);
    const QString open = QString::fromUtf8(parts[1]);
    const QString close = QString::fromUtf8(parts[2]);
    require(source().CutText(line, open, close) == referenceCutText(line, open, close), "CutText");
    try {
        const QString id = source().CutId(line, open, close);
        require(!id.contains(u'/') && line.contains(id), "CutId is one segment of the line");
    } catch (const std::out_of_range&) {
        // No "/" before the close.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Three parts split by \x01 are a line and its markers; anything is a page.
    checkCutting(input);
    checkPage(input);
    return 0;
}
