#pragma once

#include <QPoint>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QScrollBar;
class QSplitter;
class QStackedWidget;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TArxAdImage;
class TArxCheckUpdate;
class TBookChapters;
class TChapterPanel;
class TColorDialog;
class TFindDialog;
class TFontDialog;
class TOpenDialog;
class TReadingBar;
class TTextView;

// The main window's controls, as its form describes them: built once by
// Build, owned by the window through Qt's parent links.
struct TMainFormUi {
    // The band across the top: the tabs and the advertisement beside them.
    QWidget* pnlBand = nullptr;
    QTabWidget* tabMain = nullptr;
    QWidget* pnlAd = nullptr;
    TArxAdImage* ArxAdImage1 = nullptr;
    // "未找到", shown for a moment when a find-next finds nothing more.
    QLabel* lblFindHint = nullptr;
    // Where the hint sits in the band.
    QPoint FindHintPlace;

    // "阅读"
    QPushButton* btnOpen = nullptr;
    QPushButton* btnHistory = nullptr;
    QPushButton* btnBookmark = nullptr;
    QLabel* lblAutoScroll = nullptr;
    QSpinBox* edtAutoScroll = nullptr;
    QLabel* lblAutoPage = nullptr;
    QSpinBox* edtAutoPage = nullptr;
    QPushButton* btnChartsetCode = nullptr;
    QComboBox* cbbAutoDisplay = nullptr;
    QPushButton* btnChapters = nullptr;
    QPushButton* btnReadAloud = nullptr;
    // "显示"
    QPushButton* btnDispalyFont = nullptr;
    QPushButton* btnBackColor = nullptr;
    QPushButton* btnFontColor = nullptr;
    QCheckBox* chkRememberPlace = nullptr;
    QCheckBox* chkStatusLine = nullptr;
    QLabel* lblTheme = nullptr;
    QComboBox* cbbTheme = nullptr;
    QPushButton* btnFullScreen = nullptr;
    QLabel* lblLineSpacing = nullptr;
    QDoubleSpinBox* edtLineSpacing = nullptr;
    QLabel* lblParagraphSpacing = nullptr;
    QDoubleSpinBox* edtParagraphSpacing = nullptr;
    QLabel* lblLeftMargin = nullptr;
    QSpinBox* edtLeftMargin = nullptr;
    QLabel* lblRightMargin = nullptr;
    QSpinBox* edtRightMargin = nullptr;
    QCheckBox* chkFirstLineIndent = nullptr;
    // 阅读方式, a menu: scroll, one page or two; the slide as a page turns;
    // each chapter on a new page.
    QToolButton* btnPageMode = nullptr;
    QMenu* pmPageMode = nullptr;
    // The book's script and the one for new books, filled by their controller.
    QMenu* pmBookScript = nullptr;
    QMenu* pmDefaultScript = nullptr;
    // Cleaning the book's text of web-site clutter, and its rules.
    QAction* mnCleaning = nullptr;
    QAction* mnCleaningRules = nullptr;
    QAction* mnScrollMode = nullptr;
    QAction* mnSinglePage = nullptr;
    QAction* mnDoublePage = nullptr;
    QAction* mnPageAnimation = nullptr;
    QAction* mnChapterPage = nullptr;
    QAction* mnChapterTimeLeft = nullptr; // the status line tells the time the chapter still takes
    // "搜索"
    QPushButton* btnFind = nullptr;
    QPushButton* btnDownloadBook = nullptr;
    // "帮助"
    QPushButton* btnGoHomePage = nullptr;
    QPushButton* btnGoBbs = nullptr;
    QPushButton* btnAbout = nullptr;

    // The reading area: the chapter panel beside the view, the status
    // line under it.
    // The window's pages: the shelf and, here, the book.
    QStackedWidget* stkPages = nullptr;
    QWidget* pnlReading = nullptr;
    QPushButton* btnShelf = nullptr;
    QPushButton* btnStats = nullptr; // the reading statistics, beside the shelf
    QPushButton* btnSync = nullptr;  // 设置 of sync between computers
    QSplitter* splReading = nullptr;
    TChapterPanel* pnlChapters = nullptr;
    TTextView* bsSkinRichEdit1 = nullptr;
    QScrollBar* bsSkinScrollBar1 = nullptr;
    TReadingBar* barReadAloud = nullptr; // shown while the book is read aloud
    QLabel* lblStatus = nullptr;

    // Keys: Ctrl+O opens, Ctrl+F finds, F3 finds the next, Ctrl+PageDown
    // and Ctrl+PageUp go to the next and the previous chapter, F11 goes into
    // and out of full screen, Esc out of it (enabled only there), Ctrl+R
    // reads aloud.
    QAction* acOpen = nullptr;
    QAction* acFind = nullptr;
    QAction* acFindNext = nullptr;
    QAction* acNextChapter = nullptr;
    QAction* acPreviousChapter = nullptr;
    QAction* acFullScreen = nullptr;
    QAction* acShelf = nullptr;
    QAction* acReadAloud = nullptr;
    QAction* acLeaveFullScreen = nullptr;

    // Popup menus.
    QMenu* pmChartsetCode = nullptr;
    QAction* mmANSICharSet = nullptr;
    QAction* mmUCS2CharSet = nullptr;
    QAction* mmUTF8CharSet = nullptr;
    QAction* mnUTF8BOMCharSet = nullptr;
    QAction* mmGB18030CharSet = nullptr;
    QAction* mmBig5CharSet = nullptr;
    QMenu* pmHistory = nullptr;
    QMenu* pmBookmark = nullptr;
    QAction* mmAddBookmark1 = nullptr;
    QAction* mmBookmarkManager1 = nullptr;
    QMenu* pmRichEditMenu = nullptr;
    QAction* mmAddBookmark2 = nullptr;
    QAction* mmBookmarkManager2 = nullptr;
    QAction* mmTextCopy = nullptr;
    QAction* mnGoogleSerach = nullptr;
    QAction* mnBaiduSerach = nullptr;

    // Dialogs and timers.
    TOpenDialog* dlgOpen1 = nullptr;
    TFontDialog* dlgFont1 = nullptr;
    TColorDialog* dlgColor1 = nullptr;
    TFindDialog* dlgFind1 = nullptr;
    QTimer* AutoScrollTimer = nullptr;
    QTimer* AutoPageTimer = nullptr;
    QTimer* AdTimer = nullptr;
    TArxCheckUpdate* ArxCheckUpdate1 = nullptr;
    TBookChapters* BookChapters = nullptr;

    void Build(QMainWindow* form);

private:
    void BuildBand(QWidget* band);
    QWidget* BuildReadingPage();
    QWidget* BuildDisplayPage();
    QToolButton* BuildPageModeButton(QWidget* page);
    QWidget* BuildSearchPage();
    QWidget* BuildHelpPage();
    QWidget* BuildReadingArea(QWidget* parent);
    QWidget* BuildViewArea(QWidget* parent);
    void BuildMenus(QWidget* form);
    void BuildKeys(QWidget* form);
    void BuildComponents(QMainWindow* form);
};
