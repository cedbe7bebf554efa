#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

#include "arx/Arxitems.h"
#include "platform/HttpCancelGroup.h"

class QIODevice;
class THttpClient;
class TMemIniFile;

// The settings of one advertisement, as the maker's configuration gives
// them; the banner uses the picture and the link only.
struct TArxAdDate {
    QString image_url;
    QString image_format;
    QString file_name;
    QString link_url;
    QString text;
};

// One advertisement: its settings and, once downloaded and decoded, its
// picture (null until then, and for good when it could not be had).
class TArxAdImageDate {
public:
    TArxAdImageDate();
    ~TArxAdImageDate();
    TArxAdImageDate(const TArxAdImageDate&) = delete;
    TArxAdImageDate& operator=(const TArxAdImageDate&) = delete;

    QImage Picture;
    std::unique_ptr<TArxAdDate> AdDate;

    void SetAdDate(const TArxAdDate* Value);
    void Execute() { DownLoadImage(); }
    // Fetches image_url and decodes it; any failure leaves no picture.
    void DownLoadImage();
    void DownLoadImage(THttpClient& Client);
    // Decodes by image_format ("jpg"/"jpeg", "bmp", "gif", any case); other
    // formats, data the decoder rejects and pictures too large to keep give
    // no picture.
    void CreateImage(QIODevice* Stream);

private:
    void CreateAndLoadImage(const QByteArray& Format, QIODevice* Stream);
};

// The list of advertisements and the code that fetches the maker's
// configuration (an INI document) and every picture it names. Built on one
// thread; Cancel may come from any other.
class TArxAdImageDates {
public:
    TArxAdImageDates();
    ~TArxAdImageDates();
    TArxAdImageDates(const TArxAdImageDates&) = delete;
    TArxAdImageDates& operator=(const TArxAdImageDates&) = delete;

    // A server may announce any count; more entries than a banner could
    // ever rotate through are not fetched.
    static constexpr int MaxCount = 32;

    QString AdUrl;

    void Execute() { GetAdConfig(); }
    // Fetches AdUrl and rebuilds the list from it. A failed request, an
    // empty body or a document without the right flag leaves the list as it
    // was, silently.
    void GetAdConfig();
    void AddItems(const TMemIniFile* Ini);

    // Throws std::out_of_range for a position not below GetCount().
    TArxAdImageDate* GetItem(int Index) const { return FItems.Get(static_cast<unsigned>(Index)); }
    int GetCount() const { return FItems.Count(); }

    // Ends the request under way and skips every later one; the list keeps
    // what it had.
    void Cancel() { FRequests.Cancel(); }

private:
    arx::TItems<TArxAdImageDate> FItems;
    THttpCancelGroup FRequests;
};
