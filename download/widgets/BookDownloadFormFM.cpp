/*
 * Builds the book search dialog and runs at most one search at a time. A click starts a
 * std::thread that runs the source's search and then queues SearchFinished back to the window's
 * thread. SearchFinished joins the thread, fills the list from the source's rows and re-enables
 * the button. A joinable FSearch marks a search in progress, and the destructor cancels and joins
 * any search still running.
 */
#include "download/widgets/BookDownloadFormFM.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "arx/Arxbase.h"
#include "arx/widgets/Arxbaseui.h"
#include "download/Bookdownload.h"

namespace {

constexpr int kClientWidth = 521;
constexpr int kClientHeight = 442;
constexpr int kBandHeight = 49;
constexpr int kSearchKeyWidth = 121;
const QString kDoneHint = QStringLiteral("搜索完毕,请双击书名下载");
const QString kBusyHint = QStringLiteral("正在搜索…");

// The values follow the combo box's item order, so currentIndex can be passed on as the search
// type.
enum TSearchType { stName = 0, stAuthor = 1 };

struct TColumn {
    QString Caption;
    int Width;
    Qt::Alignment Alignment;
};

// The order of these columns is the order in which ShowRows fills each row: name, author, size,
// source.
const TColumn kColumns[] = {
    {QStringLiteral("书名"), 140, Qt::AlignLeft},
    {QStringLiteral("作者"), 120, Qt::AlignHCenter},
    {QStringLiteral("大小"), 100, Qt::AlignHCenter},
    {QStringLiteral("来源"), 100, Qt::AlignHCenter},
};

} // namespace

TBookDownloadForm::TBookDownloadForm(QWidget* owner)
    : QDialog(owner)
    , bsSkinPanel1(new QWidget(this))
    , edtSearchKey(new QLineEdit(bsSkinPanel1))
    , cbbSearchType(new QComboBox(bsSkinPanel1))
    , btnSearch(new QPushButton(QStringLiteral("搜索"), bsSkinPanel1))
    , lblHint(new QLabel(bsSkinPanel1))
    , lvList(new QTreeWidget(this))
    , FBookServer(std::make_unique<TBookServer1>())
{
    setWindowTitle(QStringLiteral("书籍下载"));
    // No buttons of its own end the dialog: its frame closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(kClientWidth, kClientHeight);
    BuildSearchBand();
    BuildList();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bsSkinPanel1);
    layout->addWidget(lvList);
    edtSearchKey->setFocus();
    connect(btnSearch, &QPushButton::clicked, this, arx::Reported([this] { btnSearchClick(); }));
    connect(lvList, &QTreeWidget::itemDoubleClicked, this, arx::Reported([this] { lvListDblClick(); }));
}

TBookDownloadForm::~TBookDownloadForm()
{
    // A thread still running would outlive the form and the server it uses; Cancel makes its
    // request fail at once, so join does not wait on the site.
    if (FSearch.joinable()) {
        FBookServer->Cancel();
        FSearch.join();
    }
}

void TBookDownloadForm::BuildSearchBand()
{
    bsSkinPanel1->setFixedHeight(kBandHeight);
    edtSearchKey->setFixedWidth(kSearchKeyWidth);
    cbbSearchType->addItems({QStringLiteral("书名"), QStringLiteral("作者")});
    cbbSearchType->setCurrentIndex(stName);
    // Enter in the key searches, as in any search box.
    btnSearch->setDefault(true);
    auto* band = new QHBoxLayout(bsSkinPanel1);
    band->addWidget(edtSearchKey);
    band->addWidget(cbbSearchType);
    band->addWidget(btnSearch);
    band->addWidget(lblHint, 1);
    setTabOrder(edtSearchKey, cbbSearchType);
    setTabOrder(cbbSearchType, btnSearch);
    setTabOrder(btnSearch, lvList);
}

void TBookDownloadForm::BuildList()
{
    lvList->setColumnCount(std::size(kColumns));
    lvList->setRootIsDecorated(false);
    lvList->setItemsExpandable(false);
    lvList->setUniformRowHeights(true);
    lvList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvList->setSortingEnabled(false);
    lvList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lvList->header()->setStretchLastSection(false);
    QTreeWidgetItem* header = lvList->headerItem();
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        header->setText(c, kColumns[c].Caption);
        header->setTextAlignment(c, kColumns[c].Alignment | Qt::AlignVCenter);
        lvList->setColumnWidth(c, kColumns[c].Width);
    }
}

void TBookDownloadForm::btnSearchClick()
{
    // Assigning a new thread to a joinable FSearch would call std::terminate, so a second click
    // during a search must return here.
    if (Searching()) {
        return;
    }
    const int searchType = cbbSearchType->currentIndex();
    lvList->clear();
    // The key and type are copied into the lambda so the thread never reads widgets that belong to
    // the window's thread.
    const QString key = edtSearchKey->text();
    FSearch = std::thread([this, searchType, key] {
        RunSearch(searchType, key);
        // Queued so that SearchFinished runs on the window's thread after this lambda returns; its
        // join then waits at most for the thread to exit.
        QMetaObject::invokeMethod(this, &TBookDownloadForm::SearchFinished, Qt::QueuedConnection);
    });
    btnSearch->setEnabled(false);
    lblHint->setText(kBusyHint);
}

void TBookDownloadForm::RunSearch(int searchType, const QString& key)
{
    try {
        // An index that is neither type searches nothing, and the source's earlier rows are shown
        // again.
        if (searchType == stName) {
            FBookServer->SearchByName(key);
        } else if (searchType == stAuthor) {
            FBookServer->SearchByAuthor(key);
        }
    } catch (...) {
        // The site is not the reader's to fix: the earlier rows stay.
    }
}

void TBookDownloadForm::SearchFinished()
{
    // Joining here makes Searching() false again, which lets the next click start a search and
    // lets double clicks through.
    FSearch.join();
    ShowRows();
    lblHint->setText(kDoneHint);
    btnSearch->setEnabled(true);
}

void TBookDownloadForm::ShowRows()
{
    QList<QTreeWidgetItem*> rows;
    rows.reserve(FBookServer->Count());
    for (int i = 0; i < FBookServer->Count(); ++i) {
        const TBookData* book = FBookServer->Get(i);
        rows.append(new QTreeWidgetItem({book->Name, book->Author, book->Size, book->Source}));
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            rows.last()->setTextAlignment(c, kColumns[c].Alignment | Qt::AlignVCenter);
        }
    }
    // All at once: a page of thousands of books would otherwise be laid
    // out once per row.
    lvList->addTopLevelItems(rows);
}

void TBookDownloadForm::lvListDblClick()
{
    const QList<QTreeWidgetItem*> selected = lvList->selectedItems();
    // Refused during a search because only the search thread may touch FBookServer while it runs.
    if (Searching() || selected.isEmpty() || FBookServer->Count() == 0) {
        return;
    }
    // Row i of the list is book i of the source, because ShowRows adds them in order and sorting
    // is off.
    const int i = lvList->indexOfTopLevelItem(selected.first());
    const QString address = FBookServer->Get(i)->TxtUrl;
    // The address is made from the page's text: only a web address goes to
    // the desktop, never a file or a command.
    if (arx::IsWebAddress(address)) {
        arx::ShellOpen(address);
    }
}
