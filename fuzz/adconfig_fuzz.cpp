// The maker's advertisement configuration and pictures are bytes from a
// server. As configuration (any input not starting with a picture mark
// below), they must give the entries the documented layout names, read from
// the same document: "[set]" with flag=qvad and a count, then one "[adN]"
// section per entry; without the flag the list stays as it was. As a
// picture ('J', 'B', 'G' or 'P', then the bytes of a JPEG, BMP, GIF or a
// format not offered), they must decode to a picture no larger than a
// banner may be, or to none. Nothing may reach the network: every request
// goes to a proxy on a closed local port.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "arx/net/Arxadimagedates.h"
#include "platform/MarkedText.h"
#include "platform/MemIniFile.h"

namespace {

// As large as any picture the reader keeps (see Arxadimagedates.cpp).
constexpr qint64 kMaxPicturePixels = 2 * 1024 * 1024;

using fuzz::require;

// An entry whose fields say where it came from.
TArxAdDate earlierEntry()
{
    return {QStringLiteral("http://ad.example.com/old.jpg"), QStringLiteral("jpg"), QStringLiteral("old.jpg"),
            QStringLiteral("http://ad.example.com/"), QStringLiteral("旧广告")};
}

bool sameDate(const TArxAdDate& a, const TArxAdDate& b)
{
    return a.image_url == b.image_url && a.image_format == b.image_format && a.file_name == b.file_name
           && a.link_url == b.link_url && a.text == b.text;
}

// The list as an earlier configuration left it: one entry.
void fillEarlier(TArxAdImageDates& ads)
{
    const TArxAdDate entry = earlierEntry();
    TMemIniFile ini;
    ini.SetStrings({QStringLiteral("[set]"), QStringLiteral("flag=qvad"), QStringLiteral("count=1"),
                    QStringLiteral("[ad0]"), QStringLiteral("image_url=") + entry.image_url,
                    QStringLiteral("image_format=") + entry.image_format,
                    QStringLiteral("file_name=") + entry.file_name, QStringLiteral("link_url=") + entry.link_url,
                    QStringLiteral("text=") + entry.text});
    ads.AddItems(&ini);
    require(ads.GetCount() == 1 && sameDate(*ads.GetItem(0)->AdDate, entry), "the earlier list");
}

void checkConfig(const QByteArray& bytes)
{
    // As GetAdConfig reads the body it fetched.
    TMemIniFile ini;
    ini.SetStrings(platform::splitLines(platform::decodeMarkedText(bytes).Text));
    TArxAdImageDates ads;
    fillEarlier(ads);
    ads.AddItems(&ini);

    const QString set = QStringLiteral("set");
    if (ini.ReadString(set, QStringLiteral("flag"), QString()) != QStringLiteral("qvad")) {
        require(ads.GetCount() == 1 && sameDate(*ads.GetItem(0)->AdDate, earlierEntry()),
                "without the flag the list stays");
        return;
    }
    const int announced = ini.ReadInteger(set, QStringLiteral("count"), 0);
    const int expected = std::clamp(announced, 0, TArxAdImageDates::MaxCount);
    require(ads.GetCount() == expected, "as many entries as announced, at most MaxCount");
    for (int i = 0; i < expected; ++i) {
        const QString section = QStringLiteral("ad%1").arg(i);
        const auto value = [&](const char* key) { return ini.ReadString(section, QLatin1String(key), QString()); };
        const TArxAdImageDate* item = ads.GetItem(i);
        require(sameDate(*item->AdDate, {value("image_url"), value("image_format"), value("file_name"),
                                         value("link_url"), value("text")}),
                "an entry's fields from its section");
        require(item->Picture.isNull(), "no picture without a server");
    }
}

void checkPicture(char mark, const QByteArray& bytes)
{
    static const char* const formats[] = {"jpg", "bmp", "gif", "png"};
    const char* format = mark == 'J' ? formats[0] : mark == 'B' ? formats[1] : mark == 'G' ? formats[2] : formats[3];
    TArxAdImageDate ad;
    ad.AdDate->image_format = QString::fromLatin1(format);
    QByteArray body = bytes;
    QBuffer stream(&body);
    stream.open(QIODevice::ReadOnly);
    ad.CreateImage(&stream);
    require(ad.Picture.isNull() || qint64(ad.Picture.width()) * ad.Picture.height() <= kMaxPicturePixels,
            "a picture no larger than a banner may be");
    require(mark != 'P' || ad.Picture.isNull(), "a format not offered gives no picture");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Entries name any address; the requests must fail here, at once.
    qputenv("http_proxy", "http://127.0.0.1:1");
    qputenv("https_proxy", "http://127.0.0.1:1");
    qputenv("HTTPS_PROXY", "http://127.0.0.1:1");
    qputenv("all_proxy", "http://127.0.0.1:1");
    qputenv("ALL_PROXY", "http://127.0.0.1:1");
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    // The decoders say what they think of every broken picture.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Qt's image readers are plugins, found through the application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Unless the decoders load, the pictures would check nothing.
    TArxAdImageDate ad;
    ad.AdDate->image_format = QStringLiteral("jpg");
    QImage one(2, 2, QImage::Format_RGB32);
    one.fill(Qt::white);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    one.save(&out, "JPEG");
    QBuffer in(&jpeg);
    in.open(QIODevice::ReadOnly);
    ad.CreateImage(&in);
    require(!ad.Picture.isNull(), "the JPEG reader is there");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const char mark = input.isEmpty() ? '\0' : input[0];
    if (mark == 'J' || mark == 'B' || mark == 'G' || mark == 'P') {
        checkPicture(mark, input.mid(1));
    } else {
        checkConfig(input);
    }
    return 0;
}
