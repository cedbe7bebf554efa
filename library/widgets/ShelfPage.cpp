/*
 * Builds the shelf page: a tool row, a stack holding the cover view and the list view over one
 * TShelfModel, an import bar and an undo bar. Filter, quick filter and sort controls drive the
 * model, and both views share selection, opening, Enter and the context menu. Any change made
 * through the library (remove, undo, rename, relocate, import) ends in Reload, which resets the
 * model. Because of that reset, code that must act on a book after Reload keeps its id or a copy
 * of it, never a row or a reference. Imports from the button or from a drop go through
 * TShelfImport, whose progress and end fill the bars.
 */
#include "library/widgets/ShelfPage.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "library/Library.h"
#include "library/ReadingStats.h"
#include "library/widgets/BookCoverDelegate.h"
#include "library/widgets/ShelfImport.h"
#include "library/widgets/ShelfModel.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "platform/widgets/OpenDialog.h"
#include "platform/widgets/Shell.h"

namespace {

// Order must match TQuickFilter, since each button's id is cast to it.
const QStringList& QuickFilterNames()
{
    static const QStringList names{QStringLiteral("全部"), QStringLiteral("在读"), QStringLiteral("未读"),
                                   QStringLiteral("读完")};
    return names;
}

// Order must match TSortKey, since the combo index is cast to it.
const QStringList& SortNames()
{
    static const QStringList names{QStringLiteral("最近阅读"), QStringLiteral("书名"), QStringLiteral("进度"),
                                   QStringLiteral("加入时间"), QStringLiteral("大小")};
    return names;
}

// Enter opens a book in either view, as a double click does.
class TEnterOpens : public QObject {
public:
    TEnterOpens(QObject* parent, std::function<void()> open)
        : QObject(parent)
        , FOpen(std::move(open))
    {
    }

protected:
    // Enter is consumed, so the view does not act on it too. Every other key passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FOpen();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOpen;
};

// Only local files and folders; other URLs are dropped, and a drop with none of them is refused.
QStringList LocalPaths(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

} // namespace

TShelfPage::TShelfPage(TLibrary* library, QWidget* parent)
    : QWidget(parent)
    , FLibrary(library)
    , FModel(new TShelfModel(this))
    , FImport(new TShelfImport(library, this))
{
    FViews = new QStackedWidget(this);
    FCovers = new QListView(FViews);
    FCovers->setViewMode(QListView::IconMode);
    FCovers->setResizeMode(QListView::Adjust);
    FCovers->setMovement(QListView::Static);
    FCovers->setUniformItemSizes(true);
    // Ten thousand covers are placed a thousand at a time between other
    // events, so a reload never holds the window up for long.
    FCovers->setLayoutMode(QListView::Batched);
    FCovers->setBatchSize(1000);
    FCovers->setSpacing(4);
    FCovers->setItemDelegate(new TBookCoverDelegate(FCovers));
    FCovers->setModel(FModel);
    FList = new QTreeView(FViews);
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    FList->setModel(FModel);
    FList->header()->resizeSection(TShelfModel::ColTitle, 200);
    FList->header()->resizeSection(TShelfModel::ColChapter, 180);
    FViews->addWidget(FCovers);
    FViews->addWidget(FList);
    // The label is a child of the stack but not one of its pages, so it lies over the views and
    // has to be sized by hand here and in resizeEvent.
    FEmpty = new QLabel(QStringLiteral("书架上还没有书。点“导入文件夹”，或把书和文件夹拖到这里。"), FViews);
    FEmpty->setAlignment(Qt::AlignCenter);
    FEmpty->setEnabled(false);
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // Goes by all books, not rows shown, so a filter that matches nothing does not show the
        // empty-shelf hint.
        FEmpty->setVisible(FModel->BookCount() == 0);
        FEmpty->resize(FViews->size());
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildTools());
    layout->addWidget(FViews, 1);
    layout->addWidget(BuildImportBar());
    layout->addWidget(BuildUndoBar());
    ConnectViews();
    setAcceptDrops(true);
}

QWidget* TShelfPage::BuildTools()
{
    auto* tools = new QWidget(this);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    FFilter = new QLineEdit(tools);
    FFilter->setPlaceholderText(QStringLiteral("搜索书名或作者"));
    FFilter->setClearButtonEnabled(true);
    row->addWidget(FFilter, 1);
    FQuick = new QButtonGroup(tools);
    // Tool buttons: the row must fit the window at its smallest.
    for (int i = 0; i < QuickFilterNames().size(); ++i) {
        auto* button = new QToolButton(tools);
        button->setText(QuickFilterNames()[i]);
        button->setCheckable(true);
        // The first button is checked to match the model's default of ShowAll.
        button->setChecked(i == 0);
        FQuick->addButton(button, i);
        row->addWidget(button);
    }
    FSort = new QComboBox(tools);
    FSort->addItems(SortNames());
    row->addWidget(FSort);
    FCoversButton = new QToolButton(tools);
    FCoversButton->setText(QStringLiteral("封面"));
    FListButton = new QToolButton(tools);
    FListButton->setText(QStringLiteral("列表"));
    auto* viewGroup = new QButtonGroup(tools);
    for (QToolButton* button : {FCoversButton, FListButton}) {
        button->setCheckable(true);
        viewGroup->addButton(button);
        row->addWidget(button);
    }
    FCoversButton->setChecked(true);
    FImportButton = new QPushButton(QStringLiteral("导入文件夹"), tools);
    row->addWidget(FImportButton);
    connect(FFilter, &QLineEdit::textChanged, FModel, &TShelfModel::SetFilterText);
    connect(FQuick, &QButtonGroup::idClicked, this,
            [this](int id) { FModel->SetQuickFilter(static_cast<TShelfModel::TQuickFilter>(id)); });
    // activated fires only on the user's choice, so SetSortKey called from code sets the combo
    // without emitting ViewChanged.
    connect(FSort, &QComboBox::activated, this, [this](int index) {
        SetSortKey(index);
        emit ViewChanged();
    });
    connect(FCoversButton, &QToolButton::clicked, this, [this] {
        ShowCovers(true);
        emit ViewChanged();
    });
    connect(FListButton, &QToolButton::clicked, this, [this] {
        ShowCovers(false);
        emit ViewChanged();
    });
    connect(FImportButton, &QPushButton::clicked, this, &TShelfPage::ChooseFolder);
    return tools;
}

QWidget* TShelfPage::BuildImportBar()
{
    FImportBar = new QWidget(this);
    auto* row = new QHBoxLayout(FImportBar);
    row->setContentsMargins(0, 0, 0, 0);
    FImportProgress = new QProgressBar(FImportBar);
    // A range of 0 to 0 makes a busy bar with no percentage.
    FImportProgress->setRange(0, 0); // how many books a folder holds is known only at the end
    FImportCount = new QLabel(FImportBar);
    // Room for a big count, so the bar does not jump as it grows.
    FImportCount->setMinimumWidth(FImportCount->fontMetrics().horizontalAdvance(QStringLiteral("已找到 0000000 本")));
    FCancelImport = new QPushButton(QStringLiteral("取消"), FImportBar);
    row->addWidget(FImportProgress, 1);
    row->addWidget(FImportCount);
    row->addWidget(FCancelImport);
    FImportBar->hide();
    connect(FCancelImport, &QPushButton::clicked, FImport, &TShelfImport::Cancel);
    connect(FImport, &TShelfImport::Progress, this, &TShelfPage::ImportProgress);
    connect(FImport, &TShelfImport::Finished, this, &TShelfPage::ImportFinished);
    return FImportBar;
}

QWidget* TShelfPage::BuildUndoBar()
{
    FUndoBar = new QWidget(this);
    auto* row = new QHBoxLayout(FUndoBar);
    row->setContentsMargins(0, 0, 0, 0);
    FUndoText = new QLabel(FUndoBar);
    FUndo = new QPushButton(QStringLiteral("撤销"), FUndoBar);
    row->addWidget(FUndoText, 1);
    row->addWidget(FUndo);
    FUndoBar->hide();
    connect(FUndo, &QPushButton::clicked, this, &TShelfPage::UndoRemove);
    return FUndoBar;
}

void TShelfPage::ConnectViews()
{
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(FCovers), static_cast<QAbstractItemView*>(FList)}) {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { OpenBook(index.row()); });
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& at) { ShowMenu(view, at); });
        // The filter is parented to the view, so it goes with it. Enter opens the current row, or
        // nothing when none is selected.
        view->installEventFilter(new TEnterOpens(view, [this] { OpenBook(CurrentRow()); }));
    }
}

QWidget* TShelfPage::CurrentView() const
{
    return FViews->currentWidget();
}

void TShelfPage::ShowCovers(bool covers)
{
    // The row is read from the view still on show, then selected again by id in the other view,
    // whose current row may differ.
    const int row = CurrentRow();
    FViews->setCurrentWidget(covers ? static_cast<QWidget*>(FCovers) : FList);
    (covers ? FCoversButton : FListButton)->setChecked(true);
    if (row >= 0) {
        SelectBook(FModel->BookAt(row).Id);
    }
}

bool TShelfPage::CoversShown() const
{
    return FViews->currentWidget() == FCovers;
}

void TShelfPage::SetSortKey(int key)
{
    // A key out of range falls back to SortRecent: 7 gives 0.
    const int chosen = key >= 0 && key < SortNames().size() ? key : TShelfModel::SortRecent;
    FSort->setCurrentIndex(chosen);
    FModel->SetSortKey(static_cast<TShelfModel::TSortKey>(chosen));
}

void TShelfPage::Reload()
{
    const int row = CurrentRow();
    // Kept by id, since SetBooks resets the model and rows move. 0 means none.
    const qint64 selected = row >= 0 ? FModel->BookAt(row).Id : 0;
    FModel->SetReadingOfAll(TReadingStats(*FLibrary).SumOfAll());
    FModel->SetBooks(FLibrary->Shelf());
    SelectBook(selected);
}

int TShelfPage::CurrentRow() const
{
    const auto* view = static_cast<const QAbstractItemView*>(FViews->currentWidget());
    const QModelIndex current = view->currentIndex();
    // A current index that is not selected counts as none. SelectBook leaves the view that way
    // when the book is not shown.
    return current.isValid() && view->selectionModel()->isSelected(current) ? current.row() : -1;
}

void TShelfPage::SelectBook(qint64 id)
{
    auto* view = static_cast<QAbstractItemView*>(FViews->currentWidget());
    const int row = id ? FModel->RowOf(id) : -1;
    if (row < 0) {
        // Moves the current index to the top and clears the selection, so CurrentRow gives -1.
        // With no rows the index is invalid.
        view->setCurrentIndex(FModel->index(0, 0));
        view->clearSelection();
        return;
    }
    // In single selection, setting the current index also selects the row.
    view->setCurrentIndex(FModel->index(row, 0));
    view->scrollTo(FModel->index(row, 0));
}

void TShelfPage::ShowReading(int row)
{
    const TShelfBook& book = FModel->BookAt(row);
    TReadingStats stats(*FLibrary);
    const std::optional<TBookReading> reading = stats.Book(book.Id);
    // A book with no reading recorded shows no box.
    if (!reading) {
        return;
    }
    const QString title = book.Author.isEmpty() ? book.Title : book.Title + QStringLiteral(" - ") + book.Author;
    platform::showMessageBox({title + u'\n' + ReadingDetails(*reading, stats.SpeedIn(book.Id)).join(u'\n'),
                              QStringLiteral("阅读统计"), platform::BoxIcon::Information, platform::BoxButtons::Ok, this});
}

void TShelfPage::ShowMenu(QWidget* view, const QPoint& at)
{
    const QModelIndex index = static_cast<QAbstractItemView*>(view)->indexAt(at);
    // A click on empty space opens no menu.
    if (!index.isValid()) {
        return;
    }
    const int row = index.row();
    QMenu menu(this);
    // Each action carries the row clicked. exec blocks until the menu closes.
    menu.addAction(QStringLiteral("打开"), this, [this, row] { OpenBook(row); });
    menu.addAction(QStringLiteral("打开所在文件夹"), this, [this, row] { ShowInFolder(row); });
    menu.addAction(QStringLiteral("修改书名和作者…"), this, [this, row] { RenameBook(row); });
    menu.addAction(QStringLiteral("阅读统计…"), this, [this, row] { ShowReading(row); });
    // Moving a book is offered only when its file is marked missing.
    if (FModel->MissingAt(row)) {
        menu.addAction(QStringLiteral("重新指定位置…"), this, [this, row] { RelocateBook(row); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("从书架移除"), this, [this, row] { RemoveBook(row); });
    menu.exec(view->mapToGlobal(at));
}

// A book whose file is gone cannot be opened: the reader is asked where it
// went instead.
void TShelfPage::OpenBook(int row)
{
    if (row < 0 || row >= FModel->rowCount()) {
        return;
    }
    // Looks at the disk now rather than trusting the last check.
    if (FModel->CheckMissing(row)) {
        const qint64 id = FModel->BookAt(row).Id;
        RelocateBook(row);
        // RelocateBook reloads on success, so the book is found again by id, then its new path is
        // checked. A cancelled move, a failed move or a filter that now hides the book all stop
        // here.
        const int moved = FModel->RowOf(id);
        if (moved < 0 || FModel->CheckMissing(moved)) {
            return;
        }
        row = moved;
    }
    emit OpenRequested(FModel->BookAt(row).Path);
}

void TShelfPage::RemoveBook(int row)
{
    if (row < 0 || row >= FModel->rowCount()) {
        return;
    }
    // Copied, since Reload replaces the entries that BookAt refers to.
    const TShelfBook book = FModel->BookAt(row);
    // If the library refuses, nothing changes on screen.
    if (!FLibrary->SetOnShelf(book.Id, false)) {
        return;
    }
    // Only the last removal can be undone; a new one replaces it.
    FRemoved = book;
    FUndoText->setText(QStringLiteral("已从书架移除《%1》，文件仍在原处。").arg(book.Title));
    // The undo button is shown again because an import summary hides it.
    FUndo->show();
    FUndoBar->show();
    Reload();
}

void TShelfPage::UndoRemove()
{
    // Undo works only while a removed book is kept and the library puts it back.
    if (FRemoved && FLibrary->SetOnShelf(FRemoved->Id, true)) {
        // The id is read before reset clears FRemoved.
        const qint64 id = FRemoved->Id;
        FRemoved.reset();
        FUndoBar->hide();
        Reload();
        SelectBook(id);
    }
}

void TShelfPage::ShowInFolder(int row)
{
    if (row >= 0 && row < FModel->rowCount()) {
        platform::shellOpen(QFileInfo(FModel->BookAt(row).Path).absolutePath());
    }
}

void TShelfPage::RenameBook(int row)
{
    if (row < 0 || row >= FModel->rowCount()) {
        return;
    }
    // Copied, as Reload below replaces the entry it came from.
    const TShelfBook book = FModel->BookAt(row);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("修改书名和作者"));
    auto* title = new QLineEdit(book.Title, &dialog);
    auto* author = new QLineEdit(book.Author, &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("书名"), title);
    form->addRow(QStringLiteral("作者"), author);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A blank title is not saved; the author may be empty.
    if (platform::runModal(&dialog) == QDialog::Accepted && !title->text().trimmed().isEmpty()) {
        FLibrary->Rename(book.Id, title->text(), author->text());
        Reload();
    }
}

void TShelfPage::RelocateBook(int row)
{
    if (row < 0 || row >= FModel->rowCount()) {
        return;
    }
    const TShelfBook book = FModel->BookAt(row);
    TOpenDialog dialog(this);
    dialog.Filter = QStringLiteral("Text(*.txt)|*.txt|*.*(*.*)|*.*");
    // The picker opens in the folder where the file used to be.
    dialog.InitialDir = QFileInfo(book.Path).absolutePath();
    // The shelf reloads only when the library takes the new path.
    if (dialog.Execute(this) && FLibrary->Relocate(book.Id, dialog.FileName)) {
        Reload();
    }
}

void TShelfPage::ChooseFolder()
{
    QFileDialog dialog(this, QStringLiteral("导入文件夹"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (platform::runModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        // Only the first chosen folder is imported.
        Import({dialog.selectedFiles().first()});
    }
}

void TShelfPage::Import(const QStringList& paths)
{
    // A second import while one runs is dropped, not queued.
    if (paths.isEmpty() || FImport->Running()) {
        return;
    }
    FImportCount->setText(QStringLiteral("已找到 0 本"));
    // The bar is hidden now because it will carry the summary when the import ends.
    FUndoBar->hide();
    FImportBar->show();
    FImportButton->setEnabled(false);
    FImport->Start(paths);
}

void TShelfPage::ImportProgress(int found)
{
    FImportCount->setText(QStringLiteral("已找到 %1 本").arg(found));
}

void TShelfPage::ImportFinished(int found, int added, bool cancelled)
{
    FImportBar->hide();
    FImportButton->setEnabled(true);
    // Reloads so the new books appear, keeping the selection by id.
    Reload();
    FUndoText->setText((cancelled ? QStringLiteral("导入已取消：") : QStringLiteral("导入完成："))
                       + QStringLiteral("找到 %1 本，新加入 %2 本。").arg(found).arg(added));
    // The summary has no undo. FRemoved is cleared, so an earlier removal can no longer be undone.
    FUndo->hide();
    FUndoBar->show();
    FRemoved.reset();
}

void TShelfPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay label is outside any layout, so it follows the stack's size by hand.
    FEmpty->resize(FViews->size());
}

void TShelfPage::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalPaths(event->mimeData()).isEmpty()) {
        // The drag is accepted only if it brings at least one local path.
        event->acceptProposedAction();
    }
}

void TShelfPage::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalPaths(event->mimeData());
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        // A drop made while an import runs is accepted but not imported.
        Import(paths);
    }
}
