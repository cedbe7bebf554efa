/*
 * Turns sync records into indented JSON and reads them back, holding every field the server sends
 * to fixed bounds. These are the record size, JSON shape, format number, whole numbers exact in a
 * double, text length and hex of exactly 20 bytes. Any breach throws TSyncError through
 * Unreadable. A well-formed record of a later format gives nothing instead, so callers can leave
 * it alone. Key names a record's file from a SHA-1 of the head and its length.
 */
#include "sync/SyncRecord.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Far above any real record; a server that sends more is not answering
// with ours.
constexpr qsizetype kMaxRecordBytes = 4 * 1024 * 1024;
// Above anything the reader lets be typed (a line edit takes 32,767) or
// cuts a chapter title to: a record this release writes, it can read.
constexpr qsizetype kMaxText = 65536;
// No text the reader can hold has more characters; far enough from the
// top of an int that positions can be mapped without overflowing.
constexpr qint64 kMaxPosition = qint64(1) << 30;
// Bounds each array of bookmarks or deletion marks in a record.
constexpr qsizetype kMaxBookmarks = 20000;
// Numbers beyond this lose digits in a JSON double.
constexpr double kMaxExact = 9007199254740992.0;

[[noreturn]] void Unreadable()
{
    throw TSyncError(QStringLiteral("服务器上的记录无法识别"));
}

// The size is checked before parsing, so an oversized body is never parsed; a top level that is
// not an object throws.
QJsonObject ObjectOf(const QByteArray& bytes)
{
    if (bytes.size() > kMaxRecordBytes) {
        Unreadable();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Unreadable();
    }
    return document.object();
}

// False for a record of a later format; throws for one with no format.
bool OfOurFormat(const QJsonObject& object)
{
    const QJsonValue format = object.value(QLatin1String("format"));
    // The format must be a whole number of at least 1: 0 or 1.5 throws, while 2 returns false.
    if (!format.isDouble() || format.toDouble() < 1 || format.toDouble() != std::floor(format.toDouble())) {
        Unreadable();
    }
    return format.toDouble() <= syncrecord::Format;
}

// The negated range test also fails for NaN. Example: 3.0 passes, 3.5 throws, and -1 passes only
// where low allows it.
qint64 Integer(const QJsonObject& object, const char* name, qint64 low, qint64 high)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble()) {
        Unreadable();
    }
    const double number = value.toDouble();
    if (!(number >= static_cast<double>(low) && number <= static_cast<double>(high)) ||
        number != std::floor(number) || std::fabs(number) > kMaxExact) {
        Unreadable();
    }
    return static_cast<qint64>(number);
}

QString Text(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString() || value.toString().size() > kMaxText) {
        Unreadable();
    }
    return value.toString();
}

QByteArray Hex(const QJsonObject& object, const char* name)
{
    const QString text = Text(object, name);
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // fromHex skips characters it cannot read, so the round trip through toHex rejects uppercase,
    // spaces or stray characters. Exactly 40 lowercase hex digits pass.
    if (bytes.size() != 20 || bytes.toHex() != text.toLatin1()) {
        Unreadable();
    }
    return bytes;
}

// Bounds times, NamedTime and sizes; 2^50 is below kMaxExact.
constexpr qint64 kMaxTime = qint64(1) << 50;

QJsonObject PlaceObject(const TSyncPlace& place)
{
    return {{"position", place.Position},
            {"percent", place.Percent},
            {"chapter", place.Chapter},
            {"time", place.Time},
            {"device", place.Device},
            {"deviceName", place.DeviceName}};
}

TSyncPlace PlaceFrom(const QJsonObject& object)
{
    TSyncPlace place;
    // The bound of 2^30 keeps the cast to int in range.
    place.Position = static_cast<int>(Integer(object, "position", 0, kMaxPosition));
    const QJsonValue percent = object.value(QLatin1String("percent"));
    // Any number from 0 to 100 passes, fractions included.
    if (!percent.isDouble() || !(percent.toDouble() >= 0 && percent.toDouble() <= 100)) {
        Unreadable();
    }
    place.Percent = percent.toDouble();
    place.Chapter = Text(object, "chapter");
    place.Time = Integer(object, "time", 0, kMaxTime);
    place.Device = Text(object, "device");
    place.DeviceName = Text(object, "deviceName");
    return place;
}

QJsonArray MarksArray(const std::vector<TSyncBookmark>& marks)
{
    QJsonArray array;
    for (const TSyncBookmark& mark : marks) {
        array.append(QJsonObject{{"title", mark.Title}, {"pos", mark.Pos}, {"time", mark.Time}});
    }
    return array;
}

std::vector<TSyncBookmark> MarksFrom(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isArray() || value.toArray().size() > kMaxBookmarks) {
        Unreadable();
    }
    std::vector<TSyncBookmark> marks;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject()) {
            Unreadable();
        }
        const QJsonObject mark = item.toObject();
        // Each mark needs title and pos strings and a time; any other shape throws.
        marks.push_back({Text(mark, "title"), Text(mark, "pos"), Integer(mark, "time", 0, kMaxTime)});
    }
    return marks;
}

QByteArray Bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

TSyncError::TSyncError(const QString& reason)
    : std::runtime_error(reason.toStdString())
{
}

bool TSyncBook::operator==(const TSyncBook& other) const
{
    return Identity.Head == other.Identity.Head && Identity.HeadLength == other.Identity.HeadLength &&
           Identity.Lead == other.Identity.Lead && Size == other.Size && Title == other.Title &&
           Author == other.Author && Named == other.Named && NamedTime == other.NamedTime && Place == other.Place;
}

// The head and its length, so two books of the same beginning but not the
// same length of it stay two records.
QString TSyncBook::Key(const TBookIdentity& identity)
{
    // The length goes in ahead of a separator, so the same head bytes with another HeadLength hash
    // to another key. The result is 40 hex characters.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(identity.HeadLength));
    hash.addData(QByteArrayView(":"));
    hash.addData(identity.Head);
    return QString::fromLatin1(hash.result().toHex());
}

namespace syncrecord {

QJsonObject ToJson(const TSyncBook& book)
{
    // Head and lead go out as lowercase hex, the form Hex requires when reading.
    return {{"format", Format},
            {"head", QString::fromLatin1(book.Identity.Head.toHex())},
            {"headLength", book.Identity.HeadLength},
            {"lead", QString::fromLatin1(book.Identity.Lead.toHex())},
            {"size", book.Size},
            {"title", book.Title},
            {"author", book.Author},
            {"named", book.Named},
            {"namedTime", book.NamedTime},
            {"place", PlaceObject(book.Place)}};
}

QByteArray Write(const TSyncBook& book)
{
    return Bytes(ToJson(book));
}

QJsonObject ToJson(const TSyncBookmarks& bookmarks)
{
    return {{"format", Format}, {"bookmarks", MarksArray(bookmarks.Live)}, {"deleted", MarksArray(bookmarks.Deleted)}};
}

QByteArray Write(const TSyncBookmarks& bookmarks)
{
    return Bytes(ToJson(bookmarks));
}

QByteArray Write(const TSyncDevice& device)
{
    return Bytes({{"format", Format}, {"id", device.Id}, {"name", device.Name}, {"seen", device.Seen}});
}

// Throws on garbage; gives nothing for a later format.
std::optional<TSyncBook> ReadBook(const QByteArray& bytes)
{
    return BookFrom(ObjectOf(bytes));
}

std::optional<TSyncBook> BookFrom(const QJsonObject& object)
{
    if (!OfOurFormat(object)) {
        return std::nullopt;
    }
    TSyncBook book;
    book.Identity.Head = Hex(object, "head");
    book.Identity.Lead = Hex(object, "lead");
    // Head is read before HeadLength; both must be present or the record throws.
    book.Identity.HeadLength = Integer(object, "headLength", 1, TBookIdentity::MaxHeadLength);
    // The low bound of -1 lets the default size round-trip.
    book.Size = Integer(object, "size", -1, kMaxTime);
    book.Title = Text(object, "title");
    book.Author = Text(object, "author");
    const QJsonValue named = object.value(QLatin1String("named"));
    // Only a JSON true or false is accepted, not 0 or 1.
    if (!named.isBool()) {
        Unreadable();
    }
    book.Named = named.toBool();
    book.NamedTime = Integer(object, "namedTime", 0, kMaxTime);
    const QJsonValue place = object.value(QLatin1String("place"));
    if (!place.isObject()) {
        Unreadable();
    }
    book.Place = PlaceFrom(place.toObject());
    return book;
}

std::optional<TSyncBookmarks> ReadBookmarks(const QByteArray& bytes)
{
    return BookmarksFrom(ObjectOf(bytes));
}

std::optional<TSyncBookmarks> BookmarksFrom(const QJsonObject& object)
{
    if (!OfOurFormat(object)) {
        return std::nullopt;
    }
    // Both arrays are required, even when empty.
    return TSyncBookmarks{MarksFrom(object, "bookmarks"), MarksFrom(object, "deleted")};
}

} // namespace syncrecord
