/*
 * Builds the advertisement list. GetAdConfig fetches AdUrl as text and parses it as an INI
 * document. AddItems then makes one TArxAdImageDate per adN section, and each downloads its
 * picture through a client enrolled in FRequests, so Cancel can stop it. A picture is decoded only
 * in the format its image_format names, and only when its pixel count stays within
 * kMaxPicturePixels. Network failures end quietly, with fewer pictures or none.
 */
#include "arx/net/Arxadimagedates.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>

#include "platform/HttpClient.h"
#include "platform/MarkedText.h"
#include "platform/MemIniFile.h"

namespace {

const QString kSetSection = QStringLiteral("set");
const QString kFlag = QStringLiteral("qvad");
// A banner is 220 by 60; a picture of more pixels than this is no banner,
// and decoded it would take memory the reader needs for its books.
constexpr qint64 kMaxPicturePixels = 2 * 1024 * 1024;

} // namespace

TArxAdImageDate::TArxAdImageDate()
    : AdDate(std::make_unique<TArxAdDate>())
{
}

TArxAdImageDate::~TArxAdImageDate() = default;

void TArxAdImageDate::SetAdDate(const TArxAdDate* Value)
{
    *AdDate = *Value;
}

void TArxAdImageDate::DownLoadImage()
{
    // THttpError from creating the client, as well as from the request, leaves Picture as it was.
    try {
        THttpClient client;
        DownLoadImage(client);
    } catch (const THttpError&) {
        // No network library: the entry simply has no picture.
    }
}

void TArxAdImageDate::DownLoadImage(THttpClient& Client)
{
    QByteArray body;
    try {
        body = Client.Get(AdDate->image_url);
    } catch (const THttpError&) {
        return;
    }
    if (body.isEmpty()) {
        return;
    }
    QBuffer stream(&body);
    stream.open(QIODevice::ReadOnly);
    CreateImage(&stream);
}

void TArxAdImageDate::CreateImage(QIODevice* Stream)
{
    const QString format = AdDate->image_format.toLower();
    // Compared lower-cased, so "JPG" and "Jpeg" both pick the jpeg reader; an unlisted format
    // leaves Picture untouched.
    if (format == QLatin1String("jpg") || format == QLatin1String("jpeg")) {
        CreateAndLoadImage("jpeg", Stream);
    } else if (format == QLatin1String("bmp")) {
        CreateAndLoadImage("bmp", Stream);
    } else if (format == QLatin1String("gif")) {
        CreateAndLoadImage("gif", Stream);
    }
}

void TArxAdImageDate::CreateAndLoadImage(const QByteArray& Format, QIODevice* Stream)
{
    // The format is the one the configuration names: a file that is really
    // something else is rejected, not guessed at.
    QImageReader reader(Stream, Format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The header size is checked before decoding: 4000 by 1000 is 4,000,000 pixels, over the
    // 2,097,152 limit, so nothing is read. The product is taken in qint64 so large sides cannot
    // overflow int.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) {
        return;
    }
    QImage picture = reader.read();
    // Checked again after decoding, since the reader may report no size up front.
    if (!picture.isNull() && qint64(picture.width()) * picture.height() <= kMaxPicturePixels) {
        Picture = std::move(picture);
    }
}

TArxAdImageDates::TArxAdImageDates() = default;

TArxAdImageDates::~TArxAdImageDates() = default;

void TArxAdImageDates::GetAdConfig()
{
    QString body;
    try {
        THttpClient client;
        const THttpCancelGroup::TMember member(FRequests, client);
        body = client.GetText(AdUrl);
    } catch (const THttpError&) {
        return;
    }
    if (body.isEmpty()) {
        return;
    }
    TMemIniFile ini;
    ini.SetStrings(platform::splitLines(body));
    AddItems(&ini);
}

void TArxAdImageDates::AddItems(const TMemIniFile* Ini)
{
    if (Ini->ReadString(kSetSection, QStringLiteral("flag"), QString()) != kFlag) {
        return;
    }
    // Capped at MaxCount: count=100 gives 32 entries, and a missing or negative count gives none.
    const int count = std::min(Ini->ReadInteger(kSetSection, QStringLiteral("count"), 0), MaxCount);
    // Cleared only after the flag check has passed, so a document without the flag keeps the
    // previous entries.
    FItems.Clear();
    // Once Cancelled is seen, no further entries are built; those already added stay.
    for (int i = 0; i < count && !FRequests.Cancelled(); ++i) {
        const QString section = QStringLiteral("ad") + QString::number(i);
        auto item = std::make_unique<TArxAdImageDate>();
        const auto read = [&](const char* key) { return Ini->ReadString(section, QLatin1String(key), QString()); };
        item->AdDate->image_url = read("image_url");
        item->AdDate->image_format = read("image_format");
        item->AdDate->file_name = read("file_name");
        item->AdDate->link_url = read("link_url");
        item->AdDate->text = read("text");
        try {
            THttpClient client;
            const THttpCancelGroup::TMember member(FRequests, client);
            item->DownLoadImage(client);
        } catch (const THttpError&) {
            // No network library: the entry goes without a picture.
        }
        FItems.Add(item.release());
    }
}
