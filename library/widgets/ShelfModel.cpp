/*
 * Holds the shelf's books in FBooks and the rows on show in FShown, a list of indexes into FBooks
 * that Arrange rebuilds after each filter, sort or book change with one model reset. Each entry
 * carries a Missing flag. The flag is carried over by id when the books are replaced, then set by
 * a background check of every file through MarkMissing, and set again for one row by CheckMissing.
 * Title sort keys are made lazily and kept on the entries until SetBooks replaces them. Rows in
 * the public calls are rows of FShown, not indexes into FBooks.
 */
#include "library/widgets/ShelfModel.h"

#include <QCollator>
#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <set>

namespace {

// The view reads 100% at the end of a book; a hair below still counts.
constexpr double kFinishedPercent = 99.9;

// Headers in TColumn order; headerData indexes this list by section.
const QStringList& ColumnNames()
{
    static const QStringList names{QStringLiteral("书名"),     QStringLiteral("作者"),     QStringLiteral("进度"),
                                   QStringLiteral("当前章节"), QStringLiteral("上次阅读"), QStringLiteral("阅读时长"),
                                   QStringLiteral("大小"),     QStringLiteral("编码"),     QStringLiteral("位置")};
    return names;
}

// Chinese titles in pinyin order, Latin ones among them as a reader
// expects.
QCollator& TitleCollator()
{
    // Built once on first use and shared by every Arrange.
    static QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

TShelfModel::TShelfModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Books found missing before stay marked by their id, so a reload does not turn them black until
// the new check says otherwise.
void TShelfModel::SetBooks(std::vector<TShelfBook> books)
{
    std::set<qint64> missing;
    for (const TEntry& entry : FBooks) {
        if (entry.Missing) {
            missing.insert(entry.Book.Id);
        }
    }
    std::vector<TEntry> entries;
    entries.reserve(books.size());
    for (TShelfBook& book : books) {
        const bool wasMissing = missing.contains(book.Id);
        // TitleKey starts empty, so Arrange makes it again for the new title.
        entries.push_back({std::move(book), wasMissing, std::nullopt});
    }
    FBooks = std::move(entries);
    Arrange();
    CheckFiles();
}

void TShelfModel::CheckFiles()
{
    std::vector<std::pair<qint64, QString>> files;
    files.reserve(FBooks.size());
    // Stays true until MarkMissing runs with the result.
    FChecking = true;
    for (const TEntry& entry : FBooks) {
        files.emplace_back(entry.Book.Id, entry.Book.Path);
    }
    // The task works on its own copy of ids and paths, so FBooks can be replaced while it runs.
    // Its result goes through post to MarkMissing.
    FCheck.Start([this, files = std::move(files)](const std::atomic<bool>& cancel, const TBackgroundTask::Post& post) {
        std::vector<qint64> missing;
        for (const auto& [id, path] : files) {
            if (cancel) {
                return;
            }
            // isFile is false for a folder as well as for a path that no longer exists.
            if (!QFileInfo(path).isFile()) {
                missing.push_back(id);
            }
        }
        post([this, missing = std::move(missing)] { MarkMissing(missing); });
    });
}

void TShelfModel::MarkMissing(const std::vector<qint64>& missing)
{
    FChecking = false;
    // Every entry is set from the list, so a book whose file came back loses its mark.
    const std::set<qint64> gone(missing.begin(), missing.end());
    for (TEntry& entry : FBooks) {
        entry.Missing = gone.contains(entry.Book.Id);
    }
    // With no rows shown, rowCount() - 1 would be -1 and the range invalid.
    if (!FShown.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

bool TShelfModel::CheckMissing(int row)
{
    // row is a shown row; its entry is found through FShown. The signal fires only when the answer
    // changed.
    TEntry& entry = FBooks[FShown[row]];
    const bool missing = !QFileInfo(entry.Book.Path).isFile();
    if (missing != entry.Missing) {
        entry.Missing = missing;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    return missing;
}

void TShelfModel::SetFilterText(const QString& text)
{
    // Text that differs only in surrounding spaces does not rearrange.
    if (text.trimmed() != FFilterText) {
        FFilterText = text.trimmed();
        Arrange();
    }
}

void TShelfModel::SetQuickFilter(TQuickFilter filter)
{
    if (filter != FQuickFilter) {
        FQuickFilter = filter;
        Arrange();
    }
}

void TShelfModel::SetSortKey(TSortKey key)
{
    if (key != FSortKey) {
        FSortKey = key;
        Arrange();
    }
}

const TShelfBook& TShelfModel::BookAt(int row) const
{
    return FBooks[FShown[row]].Book;
}

bool TShelfModel::MissingAt(int row) const
{
    return FBooks[FShown[row]].Missing;
}

int TShelfModel::RowOf(qint64 id) const
{
    // A linear scan over the shown rows, so a book hidden by the filter gives -1.
    for (size_t row = 0; row < FShown.size(); ++row) {
        if (FBooks[FShown[row]].Book.Id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

void TShelfModel::Arrange()
{
    beginResetModel();
    // Keys are made only when sorting by title, and Before reads them unchecked in that mode. Each
    // entry keeps its key, so later arrangements reuse it.
    if (FSortKey == SortTitle) {
        for (TEntry& entry : FBooks) {
            if (!entry.TitleKey) {
                entry.TitleKey = TitleCollator().sortKey(entry.Book.Title);
            }
        }
    }
    FShown.clear();
    for (size_t i = 0; i < FBooks.size(); ++i) {
        if (Passes(FBooks[i])) {
            FShown.push_back(static_cast<int>(i));
        }
    }
    // stable_sort with Before's full tie chain gives the same order for the same books every time.
    std::stable_sort(FShown.begin(), FShown.end(), [this](int a, int b) { return Before(FBooks[a], FBooks[b]); });
    endResetModel();
}

bool TShelfModel::Passes(const TEntry& entry) const
{
    const TShelfBook& book = entry.Book;
    switch (FQuickFilter) {
    case ShowReading:
        // In reading means opened at least once and not finished.
        if (book.LastRead == 0 || Finished(book)) {
            return false;
        }
        break;
    case ShowUnread:
        if (book.LastRead != 0) {
            return false;
        }
        break;
    case ShowFinished:
        if (!Finished(book)) {
            return false;
        }
        break;
    case ShowAll:
        break;
    }
    // The text matches anywhere in the title or the author, ignoring case; empty text lets every
    // book through.
    return FFilterText.isEmpty() || book.Title.contains(FFilterText, Qt::CaseInsensitive)
           || book.Author.contains(FFilterText, Qt::CaseInsensitive);
}

// Latest, biggest and furthest first; titles from A to Z. Ties go to the
// book read last, then added last, then found first by its import, so the
// order never jumps about.
bool TShelfModel::Before(const TEntry& a, const TEntry& b) const
{
    const TShelfBook& x = a.Book;
    const TShelfBook& y = b.Book;
    if (FSortKey == SortTitle) {
        if (const int order = a.TitleKey->compare(*b.TitleKey); order != 0) {
            return order < 0;
        }
    } else if (FSortKey == SortProgress && x.Percent != y.Percent) {
        return x.Percent > y.Percent;
    } else if (FSortKey == SortSize && x.Size != y.Size) {
        return x.Size > y.Size;
    }
    // Sorting by added skips LastRead, so books added later come first even if they were read
    // earlier.
    if (FSortKey != SortAdded && x.LastRead != y.LastRead) {
        return x.LastRead > y.LastRead;
    }
    if (x.Added != y.Added) {
        return x.Added > y.Added;
    }
    return x.Id < y.Id;
}

int TShelfModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FShown.size());
}

int TShelfModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TShelfModel::data(const QModelIndex& index, int role) const
{
    // The row check keeps a stale index from reading past FShown.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TEntry& entry = FBooks[FShown[index.row()]];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(entry, index.column());
    case Qt::ToolTipRole:
        return ToolTip(entry);
    case Qt::ForegroundRole:
        return entry.Missing ? QVariant(QColor(Qt::gray)) : QVariant();
    case CaptionRole:
        return entry.Missing ? QStringLiteral("找不到文件") : ProgressText(entry.Book);
    case MissingRole:
        return entry.Missing;
    default:
        return {};
    }
}

QString TShelfModel::DisplayText(const TEntry& entry, int column) const
{
    const TShelfBook& book = entry.Book;
    switch (column) {
    case ColTitle:
        return book.Title;
    case ColAuthor:
        return book.Author;
    case ColProgress:
        return ProgressText(book);
    case ColChapter:
        return book.Chapter;
    case ColLastRead:
        // 0 marks a book never read, shown as an empty cell.
        return book.LastRead == 0 ? QString()
                                  : QDateTime::fromMSecsSinceEpoch(book.LastRead).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case ColReadingTime:
        return book.Reading.Millis > 0 ? DurationText(book.Reading.Millis) : QString();
    case ColSize:
        return SizeText(book.Size);
    case ColEncoding:
        return EncodingName(book.Encoding);
    case ColPath:
        return entry.Missing ? QStringLiteral("找不到文件 ") + book.Path : book.Path;
    default:
        return {};
    }
}

// Where the book is, and for a book being read the time spent in it and
// the time the rest will take.
QString TShelfModel::ToolTip(const TEntry& entry) const
{
    const TShelfBook& book = entry.Book;
    if (entry.Missing) {
        return QStringLiteral("找不到文件：") + book.Path;
    }
    QStringList lines{book.Path};
    if (book.Reading.Millis > 0) {
        lines << QStringLiteral("已读 %1，共 %2 次").arg(DurationText(book.Reading.Millis)).arg(book.Reading.Sittings);
    }
    if (!Finished(book)) {
        // Unfinished books get an estimate from the characters left and a speed that is given
        // FReadingOfAll as well as the book's own reading.
        lines << FinishEstimate(CharsLeft(book.Length, book.Percent), ExpectedSpeed(book.Reading, FReadingOfAll));
    }
    // Lines that came back empty are dropped, so no blank lines appear in the tooltip.
    lines.removeAll(QString());
    return lines.join(u'\n');
}

QVariant TShelfModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount) {
        return ColumnNames()[section];
    }
    return {};
}

bool TShelfModel::Finished(const TShelfBook& book)
{
    // A book never opened is not finished, even at 100%.
    return book.LastRead != 0 && book.Percent >= kFinishedPercent;
}

QString TShelfModel::ProgressText(const TShelfBook& book)
{
    if (book.LastRead == 0) {
        return QStringLiteral("未读");
    }
    // Example: 42.36 shows as "42.4%", and 99.95 shows as finished.
    return Finished(book) ? QStringLiteral("读完") : QStringLiteral("%1%").arg(book.Percent, 0, 'f', 1);
}

QString TShelfModel::EncodingName(int encoding)
{
    static const QStringList names{QStringLiteral("GBK"),      QStringLiteral("UTF-8 BOM"),  QStringLiteral("UTF-8"),
                                   QStringLiteral("UTF-16"),   QStringLiteral("UTF-16BE"), QStringLiteral("GB18030"),
                                   QStringLiteral("Big5")};
    // An encoding outside the list shows as an empty cell.
    return encoding >= 0 && encoding < names.size() ? names[encoding] : QString();
}

QString TShelfModel::SizeText(qint64 size)
{
    if (size < 0) {
        return {};
    }
    if (size < 1024 * 1024) {
        // Rounds up to whole KB: 1 byte gives 1 KB, 1025 bytes give 2 KB, and 0 gives 0 KB.
        return QStringLiteral("%1 KB").arg((size + 1023) / 1024);
    }
    // Example: 1572864 bytes give 1.5 MB.
    return QStringLiteral("%1 MB").arg(double(size) / (1024 * 1024), 0, 'f', 1);
}
