#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "arx/Arxitems.h"

class THttpClient;

// One book found on the novel site, every field as the site wrote it.
struct TBookData {
    QString Name;
    QString Author;
    QString Size;
    // Display name of the source that found the book.
    QString Source;
    // The plain-text download, handed to the browser.
    QString TxtUrl;
    // The zip download; nothing uses it yet.
    QString ZipUrl;
};

// The novel site, fixed when the program is built (see the README).
extern const QString BookSiteUrl;
extern const QString BookServerName;
// The whole line a result page has at BookSiteTitleLine, tags included.
extern const QString BookSiteTitle;
extern const int BookSiteTitleLine;
// Each ends where the search key is appended.
extern const QString SearchNameUrl;
extern const QString SearchAuthorUrl;
// Each ends where a book's id is appended.
extern const QString TxtDownloadUrl;
extern const QString ZipDownloadUrl;

// An online source of books: fetches a result page, keeps it as
// book_page.txt in the data folder while it is checked and parsed into rows.
// The rows stay until a later page passes the check, so a failed search
// leaves the earlier results in place.
class TBookServer {
public:
    TBookServer();
    virtual ~TBookServer();
    TBookServer(const TBookServer&) = delete;
    TBookServer& operator=(const TBookServer&) = delete;

    // Here the key is taken as the whole address; a real source builds its
    // search address from it.
    virtual void SearchByName(const QString& key);
    virtual void SearchByAuthor(const QString& key);
    virtual void ParsePage(const QStringList& lines) = 0;

    // Fetches, stores, checks and parses the page at url. A failure to
    // fetch or to store the page throws and leaves the rows as they were;
    // what checking and parsing meet is dropped.
    void Request(const QString& url);
    // Parses lines only when they are a result page of the source; every
    // error inside is dropped, and the rows parsed before it stay.
    void CheckPage(const QStringList& lines);
    int Count() const;
    // Still owned by the source. Throws std::out_of_range for a bad index.
    TBookData* Get(int i) const;
    // May be called from any thread: the request under way, and every later
    // one, ends at once with an error.
    void Cancel();

    QString FUrl;
    QString FName;
    QString FTitle;
    int FTitleLine = 0;
    std::unique_ptr<arx::TItems<TBookData>> FBooks;
    std::unique_ptr<THttpClient> FHttp;
    std::unique_ptr<QStringList> FPage;
};

// The novel site: its search addresses, and its result page read as lines
// at fixed numbers, one book per eight lines.
class TBookServer1 : public TBookServer {
public:
    TBookServer1();

    // The key goes to the site in code page 936, every byte
    // percent-encoded, as the site expects a Chinese title or author.
    void SearchByName(const QString& key) override;
    void SearchByAuthor(const QString& key) override;
    void ParsePage(const QStringList& lines) override;

    // The text between the first open and the first close of the line, both
    // searched from the line's start; empty when close does not follow open.
    QString CutText(const QString& line, const QString& open, const QString& close) const;
    // The last path segment before the first close, without it: "3456" of
    // a link to ".../12/3456.htm". Throws std::out_of_range when no "/"
    // comes before it.
    QString CutId(const QString& line, const QString& open, const QString& close) const;
};
