#pragma once

#include <QWidget>

#include "platform/BackgroundTask.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
class TBookChapters;
class TChapterListModel;
class TSearchHitModel;

// The panel beside the view: the book's chapters, and every place a text
// occurs in it. Both lists can hold tens of thousands of rows, so they are
// views over the chapters and hits as found, not lists of items.
class TChapterPanel : public QWidget {
    Q_OBJECT
public:
    TChapterPanel(TBookChapters* chapters, QWidget* parent = nullptr);
    ~TChapterPanel() override;

    // The book on show; a search of the old one stops.
    void SetText(const QString& text);
    // Marks the chapter a reader at `position` is in and keeps it in view.
    void SetCurrentPosition(int position);
    // Opens the full-text search with the focus in its field.
    void ShowSearch();
    void Search(const QString& what);
    bool Searching() const { return FSearch.Running() || FSearchPending; }

    QTabWidget* Tabs() const { return FTabs; }
    QComboBox* RuleBox() const { return FRuleBox; }
    QListView* ChapterList() const { return FChapterList; }
    QLineEdit* SearchEdit() const { return FSearchEdit; }
    QListView* HitList() const { return FHitList; }
    QLabel* HitCount() const { return FHitCount; }

signals:
    // Go to `position`; a hit asks for `length` characters selected there.
    void JumpRequested(int position, int length);
    // The reader's choice of rule for this book; empty for automatic.
    void RuleChosen(const QString& rule);

private:
    QWidget* BuildChapterPage();
    QWidget* BuildSearchPage();
    void ChaptersChanged();
    void FillRuleBox();
    void HitsFound(const QList<int>& hits);
    void SearchEnded();
    void ShowHitCount(bool running);

    TBookChapters* FChapters;
    QString FText;
    int FCurrentPosition = 0;
    QTabWidget* FTabs = nullptr;
    QComboBox* FRuleBox = nullptr;
    QListView* FChapterList = nullptr;
    TChapterListModel* FChapterModel = nullptr;
    QLineEdit* FSearchEdit = nullptr;
    QPushButton* FSearchButton = nullptr;
    QLabel* FHitCount = nullptr;
    QListView* FHitList = nullptr;
    TSearchHitModel* FHitModel = nullptr;
    TBackgroundTask FSearch;
    bool FSearchPending = false;
};
