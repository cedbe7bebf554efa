#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

#include "library/BookIdentity.h"

// Why a sync did not happen, in the reader's words.
class TSyncError : public std::runtime_error {
public:
    explicit TSyncError(const QString& reason);
    QString Reason() const { return QString::fromUtf8(what()); }
};

// Where one computer left a book.
struct TSyncPlace {
    int Position = 0; // in the text the file holds
    double Percent = 0;
    QString Chapter;
    qint64 Time = 0; // when it was reached, milliseconds since 1970, UTC; 0 for never
    QString Device;  // the computer's id
    QString DeviceName;
    bool operator==(const TSyncPlace&) const = default;
};

// One book on the server, under a name its content gives: the shelf entry
// and the place, never the file.
struct TSyncBook {
    TBookIdentity Identity;
    qint64 Size = -1;
    QString Title;
    QString Author;
    bool Named = false;
    qint64 NamedTime = 0; // when the reader last set the title
    TSyncPlace Place;
    bool operator==(const TSyncBook&) const;

    // The record's file name on the server.
    static QString Key(const TBookIdentity& identity);
    QString Key() const { return Key(Identity); }
};

struct TSyncBookmark {
    QString Title;
    QString Pos;
    qint64 Time = 0; // added, or deleted for a deletion mark
    bool SameMark(const TSyncBookmark& other) const { return Title == other.Title && Pos == other.Pos; }
    bool operator==(const TSyncBookmark&) const = default;
};

// The bookmarks belong to no book, so they are one record; deletions stay
// as marks so that a computer that still has one does not bring it back.
struct TSyncBookmarks {
    std::vector<TSyncBookmark> Live;
    std::vector<TSyncBookmark> Deleted;
    bool operator==(const TSyncBookmarks&) const = default;
};

// A computer that syncs, so the others can name it.
struct TSyncDevice {
    QString Id;
    QString Name;
    qint64 Seen = 0;
};

// The files on the server are UTF-8 JSON with a format number. A record
// from a later release (a higher number) is left alone; one that cannot be
// read throws TSyncError. Whatever the server sends is held to the sizes a
// real record has.
namespace syncrecord {

constexpr int Format = 1;
// A chapter title is only shown; it is cut to this.
constexpr qsizetype MaxChapter = 1000;

QByteArray Write(const TSyncBook& book);
// The same as JSON objects, for files of ours that hold many records.
QJsonObject ToJson(const TSyncBook& book);
QJsonObject ToJson(const TSyncBookmarks& bookmarks);
std::optional<TSyncBook> BookFrom(const QJsonObject& object);
std::optional<TSyncBookmarks> BookmarksFrom(const QJsonObject& object);
QByteArray Write(const TSyncBookmarks& bookmarks);
QByteArray Write(const TSyncDevice& device);

// Nothing for a record of a later format.
std::optional<TSyncBook> ReadBook(const QByteArray& bytes);
std::optional<TSyncBookmarks> ReadBookmarks(const QByteArray& bytes);

} // namespace syncrecord
