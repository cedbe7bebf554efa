#pragma once

#include <QWidget>
#include <optional>

#include "library/ShelfBook.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class TLibrary;
class TShelfImport;
class TShelfModel;

// "书架": every book in the library, as covers or as a list, sorted and
// filtered as the reader likes; opened with a double click or Enter, taken
// off the shelf (with a way back), shown in the file manager, renamed, or
// pointed at where its file went. Folders and files are imported with the
// button or by dropping them here.
class TShelfPage : public QWidget {
    Q_OBJECT
public:
    TShelfPage(TLibrary* library, QWidget* parent = nullptr);

    // The library as it is now; the selection stays on its book.
    void Reload();
    void Import(const QStringList& paths);
    // Whether the covers (else the list) are shown.
    void ShowCovers(bool covers);
    bool CoversShown() const;
    // One of TShelfModel::TSortKey; any other number is the default.
    void SetSortKey(int key);

    TShelfModel* Model() const { return FModel; }
    TShelfImport* Importer() const { return FImport; }
    QLineEdit* FilterEdit() const { return FFilter; }
    QComboBox* SortBox() const { return FSort; }
    QButtonGroup* QuickFilters() const { return FQuick; }
    QListView* Covers() const { return FCovers; }
    QTreeView* List() const { return FList; }
    QWidget* CurrentView() const;
    QPushButton* ImportButton() const { return FImportButton; }
    QPushButton* CancelImportButton() const { return FCancelImport; }
    QLabel* ImportCount() const { return FImportCount; }
    QPushButton* UndoButton() const { return FUndo; }

    // What the views' menu does with the book in `row`.
    void OpenBook(int row);
    void RemoveBook(int row);
    void UndoRemove();
    void ShowInFolder(int row);
    void RenameBook(int row);
    void RelocateBook(int row);
    // Time spent in the book, its sittings, days, speed and estimate.
    void ShowReading(int row);

signals:
    void OpenRequested(const QString& path);
    // The reader chose covers or the list, or another order.
    void ViewChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* BuildTools();
    QWidget* BuildImportBar();
    QWidget* BuildUndoBar();
    void ConnectViews();
    void ShowMenu(QWidget* view, const QPoint& at);
    void ChooseFolder();
    void ImportProgress(int found);
    void ImportFinished(int found, int added, bool cancelled);
    int CurrentRow() const;
    void SelectBook(qint64 id);

    TLibrary* FLibrary;
    TShelfModel* FModel = nullptr;
    TShelfImport* FImport = nullptr;
    QLineEdit* FFilter = nullptr;
    QComboBox* FSort = nullptr;
    QButtonGroup* FQuick = nullptr;
    QToolButton* FCoversButton = nullptr;
    QToolButton* FListButton = nullptr;
    QPushButton* FImportButton = nullptr;
    QStackedWidget* FViews = nullptr;
    QListView* FCovers = nullptr;
    QTreeView* FList = nullptr;
    QLabel* FEmpty = nullptr; // over the views while the shelf is empty
    QWidget* FImportBar = nullptr;
    QProgressBar* FImportProgress = nullptr;
    QLabel* FImportCount = nullptr;
    QPushButton* FCancelImport = nullptr;
    QWidget* FUndoBar = nullptr;
    QLabel* FUndoText = nullptr;
    QPushButton* FUndo = nullptr;
    std::optional<TShelfBook> FRemoved;
};
