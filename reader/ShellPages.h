#pragma once

#include <QObject>

class QAbstractButton;
class QAction;
class QStackedWidget;
class QWidget;
class TShelfPage;
class TStatsPage;

// The window's pages, "书架", "统计" and the book, and the ways between
// them: the band's buttons and a key. The shelf and the statistics are
// read afresh each time they show.
class TShellPages : public QObject {
    Q_OBJECT
public:
    struct TParts {
        QStackedWidget* Stack = nullptr;
        TShelfPage* Shelf = nullptr;
        QWidget* Reading = nullptr;
        // Takes the keys when the book shows.
        QWidget* Text = nullptr;
        QAbstractButton* Button = nullptr;
        QAction* Key = nullptr;
        TStatsPage* Stats = nullptr;
        QAbstractButton* StatsButton = nullptr;
    };

    TShellPages(const TParts& parts, QObject* parent);

    bool ShelfShown() const;
    bool StatsShown() const;
    bool ReadingShown() const;
    void ShowShelf();
    void ShowStats();
    void ShowReading();
    void Toggle();
    void ToggleStats();

signals:
    // The shelf or the statistics are about to show: what they list
    // should be up to date.
    void ShelfShowing();
    void StatsShowing();
    // Another page shows now.
    void PageChanged();

private:
    // Marks the buttons of the page now shown, and says another shows.
    void PageShown();

    TParts FParts;
};
