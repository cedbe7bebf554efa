#pragma once

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <optional>
#include <vector>

#include "library/ShelfBook.h"
#include "platform/BackgroundTask.h"

// The books on the shelf as the views show them: filtered as the reader
// types and by the quick filter, in the chosen order. Tens of thousands of
// books stay quick: the order is worked out once per change over keys made
// beforehand, and the views see one reset.
class TShelfModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        ColTitle,
        ColAuthor,
        ColProgress,
        ColChapter,
        ColLastRead,
        ColReadingTime,
        ColSize,
        ColEncoding,
        ColPath,
        ColumnCount
    };
    enum TSortKey { SortRecent, SortTitle, SortProgress, SortAdded, SortSize };
    enum TQuickFilter { ShowAll, ShowReading, ShowUnread, ShowFinished };
    // The text of a cover's second line: progress, or that the file is gone.
    static constexpr int CaptionRole = Qt::UserRole + 1;
    static constexpr int MissingRole = Qt::UserRole + 2;

    explicit TShelfModel(QObject* parent = nullptr);

    // The books. Whether each one's file is there is looked at off the
    // window's thread, as ten thousand looks take tens of milliseconds; until
    // then a book keeps what was known of it.
    void SetBooks(std::vector<TShelfBook> books);
    // Until what the look found is in the model.
    bool CheckingFiles() const { return FChecking; }
    void SetFilterText(const QString& text);
    void SetQuickFilter(TQuickFilter filter);
    void SetSortKey(TSortKey key);
    // The reader's reading over all books, for the estimate of a book
    // they have not read long enough for a speed of its own.
    void SetReadingOfAll(const TReadingSum& all) { FReadingOfAll = all; }
    TSortKey SortKey() const { return FSortKey; }

    int BookCount() const { return static_cast<int>(FBooks.size()); }
    const TShelfBook& BookAt(int row) const;
    bool MissingAt(int row) const;
    // Looks at the book's file now, for a reader about to open it.
    bool CheckMissing(int row);
    // The row showing the book, or -1.
    int RowOf(qint64 id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static bool Finished(const TShelfBook& book);
    static QString ProgressText(const TShelfBook& book);
    static QString EncodingName(int encoding);
    static QString SizeText(qint64 size);

private:
    struct TEntry {
        TShelfBook Book;
        bool Missing = false;
        std::optional<QCollatorSortKey> TitleKey;
    };
    void Arrange();
    void CheckFiles();
    void MarkMissing(const std::vector<qint64>& missing);
    bool Passes(const TEntry& entry) const;
    bool Before(const TEntry& a, const TEntry& b) const;
    QString DisplayText(const TEntry& entry, int column) const;
    QString ToolTip(const TEntry& entry) const;

    std::vector<TEntry> FBooks;
    std::vector<int> FShown; // indexes into FBooks, in order
    TBackgroundTask FCheck;
    bool FChecking = false;
    QString FFilterText;
    TQuickFilter FQuickFilter = ShowAll;
    TSortKey FSortKey = SortRecent;
    TReadingSum FReadingOfAll;
};
