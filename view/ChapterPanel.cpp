/*
 * Builds a side panel with two tabs: a chapter list with a combo box of chapter-finding rules, and
 * a full-text search whose hits arrive in batches from a background task. Clicking or activating a
 * row in either list emits JumpRequested with a position and a length, which is 0 for chapters.
 * SetText cancels the search and empties both models, and ChaptersChanged refills the list and the
 * rule box and reselects the chapter at the last position. Hit rows hold only positions, and their
 * context is cut from the stored text when a row is asked for its data.
 */
#include "view/ChapterPanel.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "view/text/BookChapters.h"
#include "view/text/TextSearch.h"

namespace {

// Characters of context shown before and after a hit; either side also stops at a line break.
constexpr int kContextBefore = 12;
constexpr int kContextAfter = 30;

// Roles start at Qt::UserRole so they do not clash with the standard roles, and the delegate reads
// them to draw each part of a hit.
enum HitRole { ChapterRole = Qt::UserRole, BeforeRole, MatchRole, AfterRole };

bool IsLineBreak(QChar c)
{
    // Both characters count, so CRLF text stops at either one.
    return c == u'\n' || c == u'\r';
}

} // namespace

// The chapters as the finder left them; the current one is the view's
// current index.
class TChapterListModel : public QAbstractListModel {
public:
    explicit TChapterListModel(const TBookChapters* chapters, QObject* parent)
        : QAbstractListModel(parent)
        , FChapters(chapters)
    {
    }
    // The chapters live outside the model, so an empty reset is enough to make views read them
    // again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FChapters->Chapters().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the current chapter count give no value.
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            return FChapters->Chapters()[index.row()].Title;
        }
        return {};
    }

private:
    const TBookChapters* FChapters;
};

// Hits as positions; their lines of context are cut from the text only
// for the rows on screen.
class TSearchHitModel : public QAbstractListModel {
public:
    TSearchHitModel(const TBookChapters* chapters, QObject* parent)
        : QAbstractListModel(parent)
        , FChapters(chapters)
    {
    }
    // Every hit has the length of the searched string, so one length serves all rows.
    void Reset(const QString& text, int length)
    {
        beginResetModel();
        FText = text;
        FLength = length;
        FHits.clear();
        endResetModel();
    }
    // With 5 rows and 3 new hits, rows 5 to 7 are announced.
    void Append(const QList<int>& hits)
    {
        const int first = static_cast<int>(FHits.size());
        beginInsertRows({}, first, first + static_cast<int>(hits.size()) - 1);
        FHits += hits;
        endInsertRows();
    }
    int Hit(int row) const { return FHits[row]; }
    int Length() const { return FLength; }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FHits.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= FHits.size()) {
            return {};
        }
        const int at = FHits[index.row()];
        switch (role) {
        case ChapterRole: {
            // A negative ChapterAt means the hit comes before any chapter, and it gets an empty
            // title.
            const int chapter = FChapters->ChapterAt(at);
            return chapter < 0 ? QString() : FChapters->Chapters()[chapter].Title;
        }
        case BeforeRole:
            return Before(at);
        case MatchRole:
            return FText.mid(at, FLength);
        case AfterRole:
            return After(at + FLength);
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const QString chapter = data(index, ChapterRole).toString();
            // Joins the chapter, a full-width colon, the context before, the match in 【】 brackets
            // and the context after.
            return (chapter.isEmpty() ? QString() : chapter + QStringLiteral("：")) + Before(at)
                + QStringLiteral("【") + FText.mid(at, FLength) + QStringLiteral("】") + After(at + FLength);
        }
        default:
            return {};
        }
    }

private:
    // Walks back at most kContextBefore characters, stopping at a line break or at the text's
    // start; the result is trimmed, so a line's leading blanks do not show.
    QString Before(int at) const
    {
        int from = at;
        while (from > 0 && at - from < kContextBefore && !IsLineBreak(FText[from - 1])) {
            --from;
        }
        return FText.mid(from, at - from).trimmed();
    }
    // Runs from the match's end for at most kContextAfter characters, stopping at a line break or
    // at the text's end.
    QString After(int at) const
    {
        int to = at;
        while (to < FText.size() && to - at < kContextAfter && !IsLineBreak(FText[to])) {
            ++to;
        }
        return FText.mid(at, to - at);
    }

    const TBookChapters* FChapters;
    QString FText;
    int FLength = 0;
    QList<int> FHits;
};

// Two lines per hit: its chapter, small and grey, then its line of text
// with the hit marked as a selection would be.
class THitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Two lines of the font plus 6 pixels, which covers the 2-pixel inset above and below the
        // area the text is drawn in.
        return {option.rect.width(), option.fontMetrics.height() * 2 + 6};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The style draws the background and selection with the text cleared, so only the
        // delegate's own text appears.
        base.text.clear();
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);

        painter->save();
        const QRect area = option.rect.adjusted(4, 2, -4, -2);
        const int lineHeight = option.fontMetrics.height();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        // The chapter line is grey unless the row is selected, and it is elided on the right to
        // fit the area.
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::PlaceholderText));
        const QRect chapterLine(area.left(), area.top(), area.width(), lineHeight);
        painter->drawText(chapterLine, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(ChapterRole).toString(), Qt::ElideRight,
                                                        area.width()));
        int x = area.left();
        const int y = area.top() + lineHeight;
        const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        // Draws the parts left to right, clipping each box at the area's right edge; once x passes
        // that edge, the later parts are skipped.
        const auto draw = [&](const QString& part, bool mark) {
            const int width = option.fontMetrics.horizontalAdvance(part);
            const QRect box(x, y, std::min(width, area.right() - x), lineHeight);
            if (box.width() <= 0) {
                return;
            }
            if (mark) {
                // The match gets a yellow fill and a black pen whether or not the row is selected.
                painter->fillRect(box, QColor(255, 214, 0));
            }
            painter->setPen(mark ? QColor(Qt::black) : text);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, part);
            // x moves on by the part's whole width, even when its box was clipped.
            x += width;
        };
        draw(index.data(BeforeRole).toString(), false);
        draw(index.data(MatchRole).toString(), true);
        draw(index.data(AfterRole).toString(), false);
        painter->restore();
    }
};

TChapterPanel::TChapterPanel(TBookChapters* chapters, QWidget* parent)
    : QWidget(parent)
    , FChapters(chapters)
{
    FTabs = new QTabWidget(this);
    FTabs->addTab(BuildChapterPage(), QStringLiteral("目录"));
    FTabs->addTab(BuildSearchPage(), QStringLiteral("全文搜索"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTabs);
    // Keeps the list and the rule box in step with every change of the chapters.
    connect(FChapters, &TBookChapters::Changed, this, &TChapterPanel::ChaptersChanged);
}

TChapterPanel::~TChapterPanel() = default;

QWidget* TChapterPanel::BuildChapterPage()
{
    auto* page = new QWidget;
    FRuleBox = new QComboBox(page);
    FRuleBox->setToolTip(QStringLiteral("找出章节标题的规则"));
    FChapterModel = new TChapterListModel(FChapters, this);
    FChapterList = new QListView(page);
    FChapterList->setModel(FChapterModel);
    FChapterList->setUniformItemSizes(true);
    FChapterList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FRuleBox);
    layout->addWidget(FChapterList, 1);
    // A chapter jump carries length 0; a click and keyboard activation both come here.
    const auto jump = [this](const QModelIndex& index) {
        if (index.isValid()) {
            emit JumpRequested(FChapters->Chapters()[index.row()].Position, 0);
        }
    };
    connect(FChapterList, &QListView::clicked, this, jump);
    connect(FChapterList, &QListView::activated, this, jump);
    connect(FRuleBox, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is the automatic entry and is emitted as an empty rule name; the other entries
        // are emitted by their text.
        emit RuleChosen(index == 0 ? QString() : FRuleBox->itemText(index));
    });
    FillRuleBox();
    return page;
}

QWidget* TChapterPanel::BuildSearchPage()
{
    auto* page = new QWidget;
    FSearchEdit = new QLineEdit(page);
    FSearchEdit->setPlaceholderText(QStringLiteral("要找的文字"));
    FSearchEdit->setClearButtonEnabled(true);
    FSearchButton = new QPushButton(QStringLiteral("搜索"), page);
    FHitCount = new QLabel(page);
    FHitModel = new TSearchHitModel(FChapters, this);
    FHitList = new QListView(page);
    FHitList->setModel(FHitModel);
    FHitList->setUniformItemSizes(true);
    FHitList->setItemDelegate(new THitDelegate(FHitList));
    FHitList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* row = new QHBoxLayout;
    row->addWidget(FSearchEdit, 1);
    row->addWidget(FSearchButton);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    layout->addWidget(FHitCount);
    layout->addWidget(FHitList, 1);
    // Return in the edit and the button start the same search.
    const auto search = [this] { Search(FSearchEdit->text()); };
    connect(FSearchEdit, &QLineEdit::returnPressed, this, search);
    connect(FSearchButton, &QPushButton::clicked, this, search);
    const auto jump = [this](const QModelIndex& index) {
        if (index.isValid()) {
            // A hit jump carries the hit's position and the searched length.
            emit JumpRequested(FHitModel->Hit(index.row()), FHitModel->Length());
        }
    };
    connect(FHitList, &QListView::clicked, this, jump);
    connect(FHitList, &QListView::activated, this, jump);
    return page;
}

void TChapterPanel::SetText(const QString& text)
{
    FSearch.Cancel();
    FSearchPending = false;
    FText = text;
    // The hit model keeps no text until the next search copies FText into it.
    FHitModel->Reset(QString(), 0);
    FHitCount->clear();
    FChapterModel->Reset();
    FillRuleBox();
}

void TChapterPanel::FillRuleBox()
{
    // The box emits no signals while it is refilled; the blocker restores them when it goes out of
    // scope.
    const QSignalBlocker block(FRuleBox);
    FRuleBox->clear();
    const QString automatic = QStringLiteral("自动");
    const QString used = FChapters->List().RuleName;
    // The first entry reads "automatic"; when no rule is chosen and the finder used one, that
    // rule's name follows in parentheses.
    FRuleBox->addItem(FChapters->ChosenRule().isEmpty() && !used.isEmpty()
                          ? QStringLiteral("%1（%2）").arg(automatic, used)
                          : automatic);
    FRuleBox->addItems(FChapters->RuleNames());
    // A chosen rule that is not in the list makes findText return -1, which max turns into 0, the
    // automatic entry.
    const int chosen = FChapters->ChosenRule().isEmpty() ? 0 : FRuleBox->findText(FChapters->ChosenRule());
    FRuleBox->setCurrentIndex(std::max(chosen, 0));
}

void TChapterPanel::ChaptersChanged()
{
    FChapterModel->Reset();
    FillRuleBox();
    // The reset dropped the list's current index, so the chapter at the last known position is
    // selected again.
    SetCurrentPosition(FCurrentPosition);
    // Hits found before the chapters now have chapters to show.
    FHitList->viewport()->update();
}

void TChapterPanel::SetCurrentPosition(int position)
{
    FCurrentPosition = position;
    const int chapter = FChapters->ChapterAt(position);
    // A position before the first chapter clears the selection and leaves the list where it is.
    if (chapter < 0) {
        FChapterList->clearSelection();
        return;
    }
    const QModelIndex index = FChapterModel->index(chapter);
    if (FChapterList->currentIndex() != index) {
        FChapterList->setCurrentIndex(index);
    }
    // Scrolls only while the panel is shown.
    if (isVisible()) {
        FChapterList->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
}

void TChapterPanel::ShowSearch()
{
    // Index 1 is the search page, added second in the constructor.
    FTabs->setCurrentIndex(1);
    FSearchEdit->setFocus(Qt::ShortcutFocusReason);
    FSearchEdit->selectAll();
}

void TChapterPanel::Search(const QString& what)
{
    FSearch.Cancel();
    // The model is emptied and given the new length before the empty case returns.
    FHitModel->Reset(FText, static_cast<int>(what.size()));
    if (what.isEmpty()) {
        FSearchPending = false;
        FHitCount->clear();
        return;
    }
    FSearchPending = true;
    ShowHitCount(true);
    // The lambda captures copies of FText and what, so the task reads its own strings even if
    // SetText runs meanwhile. Each batch is posted as a call to HitsFound, and SearchEnded is
    // posted only when FindAll returns true.
    FSearch.Start([this, text = FText, what](const std::atomic<bool>& cancel, const TBackgroundTask::Post& post) {
        const bool whole = TTextSearch::FindAll(
            text, what, [&post, this](const QList<int>& hits) { post([this, hits] { HitsFound(hits); }); },
            &cancel);
        if (whole) {
            post([this] { SearchEnded(); });
        }
    });
}

void TChapterPanel::HitsFound(const QList<int>& hits)
{
    FHitModel->Append(hits);
    // The label keeps showing a running count while batches arrive.
    ShowHitCount(true);
}

void TChapterPanel::SearchEnded()
{
    // Until this runs, FSearchPending stays true from Search.
    FSearchPending = false;
    ShowHitCount(false);
}

void TChapterPanel::ShowHitCount(bool running)
{
    const int count = FHitModel->rowCount({});
    if (running) {
        FHitCount->setText(QStringLiteral("正在搜索……已找到 %1 处").arg(count));
    } else {
        // After the end, the label shows either "not found" or the total.
        FHitCount->setText(count == 0 ? QStringLiteral("未找到") : QStringLiteral("共找到 %1 处").arg(count));
    }
}
