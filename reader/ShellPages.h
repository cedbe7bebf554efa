#pragma once

#include <QObject>

class QAbstractButton;
class QAction;
class QStackedWidget;
class QWidget;
class TShelfPage;

// The window's two pages, "书架" and the book, and the ways between them:
// the band's button and a key. The shelf is read afresh each time it shows.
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
    };

    TShellPages(const TParts& parts, QObject* parent);

    bool ShelfShown() const;
    void ShowShelf();
    void ShowReading();
    void Toggle();

signals:
    // The shelf is about to show: what it lists should be up to date.
    void ShelfShowing();

private:
    TParts FParts;
};
