#pragma once

// A maker's advertisement service for tests: pictures made on the spot and
// configuration documents in the maker's INI layout.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include "platform/CodePage.h"

// A w by h picture of one colour, encoded as format ("JPEG", "PNG", "BMP").
inline QByteArray EncodedPicture(const char* format, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

// Qt writes no GIF; this is a 1 by 1 white one.
inline QByteArray GifPicture()
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
        0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
        0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct AdEntry {
    QString imageUrl;
    QString imageFormat;
    QString linkUrl;
    QString fileName = "ad.jpg";
    QString text = "广告";
};

// "[set]" with flag and count, then one "[adN]" section per entry, in code
// page 936 as the maker's server sends it.
inline QByteArray AdConfig(const QList<AdEntry>& entries, const QString& count = {},
                           const QString& flagLine = "flag=qvad")
{
    QStringList lines{"; the maker's banner", "[set]", flagLine,
                      "count=" + (count.isNull() ? QString::number(entries.size()) : count), ""};
    for (int i = 0; i < entries.size(); ++i) {
        const AdEntry& e = entries[i];
        lines << QStringLiteral("[ad%1]").arg(i) << "image_url=" + e.imageUrl << "image_format=" + e.imageFormat
              << "file_name=" + e.fileName << "link_url=" + e.linkUrl << "text=" + e.text << "";
    }
    return platform::encodeAnsi(lines.join("\r\n"));
}
