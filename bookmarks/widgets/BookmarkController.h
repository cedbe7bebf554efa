#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QWidget;
class TArxDynamicMenu;
class TTextView;

// The bookmark button and its menu, the add and manage dialogs. Bookmarks
// keep positions in the text the file holds; the view may show another
// text made from it, so positions pass through the maps given.
class TBookmarkController : public QObject {
    Q_OBJECT
public:
    using TPositionMap = std::function<int(int)>;

    struct TParts {
        QWidget* Window; // owns the dialogs
        TTextView* View;
        QPushButton* Button;
        QMenu* Menu;
        QAction* Add[2];
        QAction* Manage[2];
        TPositionMap ToShown;
        TPositionMap ToSource;
        // The title a new bookmark gets when no text is selected.
        std::function<QString()> BookName;
    };

    TBookmarkController(const TParts& parts, QObject* parent);

public slots:
    // Bookmark.xml changed behind the dialogs' backs (another computer's
    // bookmarks came in): the menu is built anew before it next shows.
    void MarkStale() { FBookmarkMenuStale = true; }

signals:
    // A bookmark is about to be shown: whatever moves the view by itself
    // should stop.
    void Jumping();

private:
    void btnBookmarkClick();
    void ArxDynamicMenuBookmarkLoad(QObject* Sender);
    void ArxDynamicMenuBookmarkMenuClick(QObject* Sender);
    void mmAddBookmark1Click();
    void mmBookmarkManager1Click();

    TParts FParts;
    TArxDynamicMenu* ArxDynamicMenuBookmark;
    // The bookmark menu is rebuilt from Bookmark.xml before it is next shown.
    bool FBookmarkMenuStale = true;
};
