/*
 * Reads and writes the reader's session file, a UTF-8 INI-like text with [Reading], [Window] and
 * [Shelf] sections and one [Book] section per remembered place. The constructor reads and parses
 * it once; if either step fails, the object is marked damaged and its fields go back to their
 * defaults. FOnDisk holds the bytes last read or written, so Save writes atomically and only when
 * ToBytes differs from them. Places are kept latest first and capped at MaxBooks: Record puts a
 * book in front, while places from the file are appended behind those already held.
 */
#include "reader/ReadingState.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/MarkedText.h"

namespace {

// Two hundred places take some 60 KB; anything far beyond is not ours.
constexpr qint64 kMaxFileSize = qint64(1) << 20;

const QString kReadingSection = QStringLiteral("Reading");
const QString kWindowSection = QStringLiteral("Window");
const QString kShelfSection = QStringLiteral("Shelf");
const QString kBookSection = QStringLiteral("Book");

// A line break would end the value and a path may hold one; the percent
// sign is escaped so that the escapes read back unchanged.
QString EscapePath(const QString& path)
{
    QString escaped;
    escaped.reserve(path.size());
    for (const QChar c : path) {
        if (c == u'%') {
            escaped += QStringLiteral("%25");
        } else if (c == u'\n') {
            escaped += QStringLiteral("%0A");
        } else if (c == u'\r') {
            escaped += QStringLiteral("%0D");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString UnescapePath(QStringView value)
{
    QString path;
    path.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QStringView rest = value.sliced(i);
        // %25 needs no case flag as it has no letters; the others accept %0a and %0d too. Any
        // other percent sequence is copied character by character.
        if (rest.startsWith(u"%25")) {
            path += u'%';
        } else if (rest.startsWith(u"%0A", Qt::CaseInsensitive)) {
            path += u'\n';
        } else if (rest.startsWith(u"%0D", Qt::CaseInsensitive)) {
            path += u'\r';
        } else {
            path += value[i];
            continue;
        }
        // A match consumes three characters, two here and one by the loop. Example: "x%0Ay" gives
        // x at 0 and the break at 1, then i moves to 4 and y is copied.
        i += 2;
    }
    return path;
}

// The text's own decimal point, whatever the desktop's language: the file
// travels between machines.
bool ToDouble(QStringView text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

bool ToInt64(QStringView text, qint64& value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

bool ToInt(QStringView text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

QRect ToGeometry(QStringView text)
{
    // Text like "10,20,800,600" gives x 10, y 20, width 800 and height 600. A wrong count of
    // parts, or any part that is no int, gives a null rectangle, which ToBytes then leaves
    // unwritten.
    const QList<QStringView> parts = text.split(u',');
    int numbers[4] = {};
    if (parts.size() != 4) {
        return {};
    }
    for (int i = 0; i < 4; ++i) {
        if (!ToInt(parts[i], numbers[i])) {
            return {};
        }
    }
    // A far edge beyond what an int holds is no place on a desktop, and
    // QRect would overflow working it out: it adds the length to the start
    // before it takes the one away.
    const auto fits = [](int start, int length) {
        return length > 0 && qint64(start) + length <= std::numeric_limits<int>::max();
    };
    // A zero or negative size also gives a null rectangle. Example: x 2147483000 with width 1000
    // fails, because the sum passes the int maximum.
    return fits(numbers[0], numbers[2]) && fits(numbers[1], numbers[3])
               ? QRect(numbers[0], numbers[1], numbers[2], numbers[3])
               : QRect();
}

// One layout key of the [Reading] section; a value that is no number keeps
// the default, one out of range is brought into it when the whole is read.
void ReadLayoutKey(TReadingLayout& layout, QStringView key, QStringView value)
{
    // Defaults are needed because the conversion writes 0 into the field even when the text is no
    // number, so a failed key must be put back.
    const TReadingLayout defaults;
    if (key == u"LineSpacing") {
        if (!ToDouble(value, layout.lineSpacing)) {
            layout.lineSpacing = defaults.lineSpacing;
        }
    } else if (key == u"ParagraphSpacing") {
        if (!ToDouble(value, layout.paragraphSpacing)) {
            layout.paragraphSpacing = defaults.paragraphSpacing;
        }
    } else if (key == u"LeftMargin") {
        if (!ToInt(value, layout.leftMargin)) {
            layout.leftMargin = defaults.leftMargin;
        }
    } else if (key == u"RightMargin") {
        if (!ToInt(value, layout.rightMargin)) {
            layout.rightMargin = defaults.rightMargin;
        }
    } else if (key == u"FirstLineIndent") {
        layout.firstLineIndent = value.trimmed() == u"1";
    }
}

// Short and exact for what the spin boxes offer: 1.8 is written "1.8".
QString SpacingText(double value)
{
    // Four significant digits: 1.8 stays "1.8", and 1.23456 becomes "1.235".
    return QString::number(value, 'g', 4);
}

// One key of a [Book] section; a value that is no number spoils the place.
void ReadBookKey(TBookPlace& book, QStringView key, QStringView value, bool& spoiled)
{
    // Keys not listed leave the place as it was. A spoiled flag, once set, stays set for the rest
    // of the section, and Parse then drops the whole place but keeps the file.
    bool ok = true;
    if (key == u"File") {
        book.FileName = UnescapePath(value);
    } else if (key == u"Position") {
        ok = ToInt(value, book.Position) && book.Position >= 0;
    } else if (key == u"Encoding") {
        ok = ToInt(value, book.Encoding);
    } else if (key == u"Size") {
        ok = ToInt64(value, book.Size);
    } else if (key == u"Modified") {
        ok = ToInt64(value, book.Modified);
    } else if (key == u"Chapters") {
        book.ChapterRule = UnescapePath(value);
    }
    spoiled = spoiled || !ok;
}

void AppendBook(QStringList& lines, const TBookPlace& book)
{
    lines << QString() << u'[' + kBookSection + u']' << QStringLiteral("File=") + EscapePath(book.FileName)
          << QStringLiteral("Position=%1").arg(book.Position) << QStringLiteral("Encoding=%1").arg(book.Encoding)
          << QStringLiteral("Size=%1").arg(book.Size) << QStringLiteral("Modified=%1").arg(book.Modified);
    if (!book.ChapterRule.isEmpty()) {
        lines << QStringLiteral("Chapters=") + EscapePath(book.ChapterRule);
    }
}

} // namespace

TReadingState::TReadingState(const QString& fileName)
    : FFileName(fileName)
{
    // A missing file is not damage: the state keeps its defaults and FOnDisk stays empty, so the
    // first Save writes the file.
    if (!QFileInfo::exists(fileName)) {
        return;
    }
    QByteArray bytes;
    FDamaged = !Read(bytes) || !Parse(bytes);
    // Parse may have set some fields before it failed, so these are reset to their defaults.
    if (FDamaged) {
        Remember = true;
        StatusLine = true;
        ChapterTimeLeft = false;
        Layout = {};
        Window = {};
        FBooks.clear();
        return;
    }
    FOnDisk = bytes;
}

bool TReadingState::Read(QByteArray& bytes) const
{
    // Opening anything but a regular file could block (a pipe) or mislead.
    const QFileInfo info(FFileName);
    if (!info.isFile() || info.size() > kMaxFileSize) {
        return false;
    }
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // One byte beyond the limit is asked for, so a file that grew past it after the size check is
    // still refused.
    bytes = file.read(kMaxFileSize + 1);
    return file.error() == QFileDevice::NoError && bytes.size() <= kMaxFileSize;
}

bool TReadingState::Parse(const QByteArray& bytes)
{
    // Decoding the whole file at once, statelessly, lets hasError catch any invalid UTF-8; a NUL
    // character is also taken to mean the file is not text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError() || text.contains(QChar(0))) {
        return false;
    }
    if (text.startsWith(u'\uFEFF')) {
        text.remove(0, 1);
    }
    QString section;
    std::vector<std::pair<TBookPlace, bool>> books; // place, spoiled
    for (const QString& raw : platform::splitLines(text)) {
        const QStringView line = QStringView(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.sliced(1, line.size() - 2).trimmed().toString();
            if (section == kBookSection) {
                books.emplace_back();
            }
            continue;
        }
        // Any line that is not blank, a comment or a header must hold '=', or the whole file
        // counts as damaged.
        const qsizetype equals = raw.indexOf(u'=');
        if (equals < 0) {
            return false;
        }
        const QStringView key = QStringView(raw).first(equals).trimmed();
        // The value is not trimmed, so paths keep their leading and trailing spaces; the number
        // and flag readers trim for themselves.
        const QStringView value = QStringView(raw).sliced(equals + 1);
        if (section == kReadingSection && key == u"Remember") {
            // Flags that default on stay on unless the text is exactly "0"; those that default off
            // turn on only for "1".
            Remember = value.trimmed() != u"0";
        } else if (section == kReadingSection && key == u"StatusLine") {
            StatusLine = value.trimmed() != u"0";
        } else if (section == kReadingSection && key == u"ChapterTimeLeft") {
            ChapterTimeLeft = value.trimmed() == u"1";
        } else if (section == kReadingSection) {
            ReadLayoutKey(Layout, key, value);
        } else if (section == kWindowSection && key == u"Geometry") {
            Window.Geometry = ToGeometry(value);
        } else if (section == kWindowSection && key == u"Maximized") {
            Window.Maximized = value.trimmed() == u"1";
        } else if (section == kShelfSection && key == u"Covers") {
            Shelf.Covers = value.trimmed() != u"0";
        } else if (section == kShelfSection && key == u"Sort") {
            ToInt(value, Shelf.Sort);
        } else if (section == kWindowSection && key == u"ChapterPanel") {
            Window.ChapterPanel.Open = value.trimmed() == u"1";
        } else if (section == kWindowSection && key == u"ChapterPanelWidth") {
            ToInt(value, Window.ChapterPanel.Width);
        } else if (section == kBookSection) {
            ReadBookKey(books.back().first, key, value, books.back().second);
        }
        // Keys and sections not known here come from a later release.
    }
    // Places that were spoiled or name no file are dropped here, while the rest of the file stays
    // good.
    std::vector<TBookPlace> places;
    for (const auto& [place, spoiled] : books) {
        if (!spoiled && !place.FileName.isEmpty()) {
            places.push_back(place);
        }
    }
    // FBooks is empty when the constructor parses, so this keeps the file's order, drops later
    // duplicates of a book and stops at MaxBooks.
    AdoptBooksBehindOurs(places);
    Layout = Layout.clamped();
    return true;
}

// The file's places go behind the ones already known, each book once.
void TReadingState::AdoptBooksBehindOurs(const std::vector<TBookPlace>& books)
{
    for (const TBookPlace& book : books) {
        // Places already held come first, so the file's places only fill the room left up to
        // MaxBooks.
        if (static_cast<int>(FBooks.size()) >= MaxBooks) {
            break;
        }
        if (!Find(book.FileName)) {
            FBooks.push_back(book);
        }
    }
}

const TBookPlace* TReadingState::Find(const QString& fileName) const
{
    const QString key = BookKey(fileName);
    const auto found = std::find_if(FBooks.begin(), FBooks.end(),
                                    [&key](const TBookPlace& book) { return book.FileName == key; });
    return found == FBooks.end() ? nullptr : &*found;
}

void TReadingState::Record(TBookPlace place)
{
    place.FileName = BookKey(place.FileName);
    if (place.FileName.isEmpty()) {
        return;
    }
    // Any earlier place of the same book is removed before the new one goes in front. Example:
    // with 200 places held, a new book makes 201 and the oldest at the back is cut, while
    // re-recording a held book keeps the count at 200.
    std::erase_if(FBooks, [&place](const TBookPlace& book) { return book.FileName == place.FileName; });
    FBooks.insert(FBooks.begin(), std::move(place));
    if (static_cast<int>(FBooks.size()) > MaxBooks) {
        FBooks.resize(MaxBooks);
    }
}

QString TReadingState::LastBook() const
{
    return FBooks.empty() ? QString() : FBooks.front().FileName;
}

bool TReadingState::Save()
{
    if (FDamaged) {
        // Damage is rechecked from the file. If it is still unreadable, nothing is written and the
        // file is left for the user; if it now reads, its places go behind ours and its bytes
        // become the known contents.
        if (QFileInfo::exists(FFileName)) {
            const TReadingState onDisk(FFileName);
            if (onDisk.Damaged()) {
                return false;
            }
            AdoptBooksBehindOurs(onDisk.FBooks);
            FOnDisk = onDisk.FOnDisk;
        }
        FDamaged = false;
    }
    const QByteArray bytes = ToBytes();
    // ToBytes gives the same bytes for the same state, so an unchanged state costs no write.
    if (bytes == FOnDisk) {
        return true;
    }
    try {
        platform::writeFileAtomically(FFileName, bytes);
    } catch (const std::exception& e) {
        // Remembered places are a comfort: a reader is not to be stopped by
        // boxes about them, least of all once a minute.
        qWarning("%s", e.what());
        return false;
    }
    // Updated only after a successful write, so a failed write is tried again at the next Save.
    FOnDisk = bytes;
    return true;
}

QByteArray TReadingState::ToBytes() const
{
    const TReadingLayout layout = Layout.clamped();
    QStringList lines{QStringLiteral("; 阅读位置与窗口位置，UTF-8"), u'[' + kReadingSection + u']',
                      QStringLiteral("Remember=%1").arg(Remember ? 1 : 0),
                      QStringLiteral("StatusLine=%1").arg(StatusLine ? 1 : 0),
                      QStringLiteral("ChapterTimeLeft=%1").arg(ChapterTimeLeft ? 1 : 0),
                      QStringLiteral("LineSpacing=") + SpacingText(layout.lineSpacing),
                      QStringLiteral("ParagraphSpacing=") + SpacingText(layout.paragraphSpacing),
                      QStringLiteral("LeftMargin=%1").arg(layout.leftMargin),
                      QStringLiteral("RightMargin=%1").arg(layout.rightMargin),
                      QStringLiteral("FirstLineIndent=%1").arg(layout.firstLineIndent ? 1 : 0),
                      QString(),
                      u'[' + kWindowSection + u']'};
    if (!Window.Geometry.isNull()) {
        const QRect& g = Window.Geometry;
        lines << QStringLiteral("Geometry=%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    lines << QStringLiteral("Maximized=%1").arg(Window.Maximized ? 1 : 0)
          << QStringLiteral("ChapterPanel=%1").arg(Window.ChapterPanel.Open ? 1 : 0);
    if (Window.ChapterPanel.Width > 0) {
        lines << QStringLiteral("ChapterPanelWidth=%1").arg(Window.ChapterPanel.Width);
    }
    lines << QString() << u'[' + kShelfSection + u']' << QStringLiteral("Covers=%1").arg(Shelf.Covers ? 1 : 0)
          << QStringLiteral("Sort=%1").arg(Shelf.Sort);
    for (const TBookPlace& book : FBooks) {
        AppendBook(lines, book);
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}
