/*
 * Builds every control of the main window and stores a pointer to each in TMainFormUi, parenting
 * each one to the form or one of its descendants so Qt deletes them with the window. Build lays
 * out a fixed-height band across the top, holding the tab pages and the advertisement panel, over
 * a stack of pages that starts with the reading area: a splitter holding the chapter panel and the
 * text view, then the read-aloud bar and the status line. It then adds the popup menus, the
 * window-wide keys, and the dialogs and timers. Build's order matters: later steps use controls
 * that earlier steps created.
 */
#include "reader/MainFormUi.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "arx/net/widgets/Arxadimage.h"
#include "arx/net/widgets/Arxcheckupdate.h"
#include "platform/widgets/ColorDialog.h"
#include "platform/widgets/FindDialog.h"
#include "platform/widgets/FontDialog.h"
#include "platform/widgets/OpenDialog.h"
#include "reader/ReadingThemes.h"
#include "speech/widgets/ReadingBar.h"
#include "view/ChapterPanel.h"
#include "view/ReadingLayout.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"
#include "view/text/BookChapters.h"

namespace {

// Fixed height of the top band; the reading and display pages each keep to three grid rows so they
// fit in it.
constexpr int kBandHeight = 105;
// The tabs get this fixed width, and the advertisement panel takes the rest of the band because it
// is added with stretch 1.
constexpr int kTabWidth = 393;
constexpr int kScrollBarWidth = 19;
// In milliseconds, as QTimer counts, so the advertisement timer fires every 5000 ms.
constexpr int kAdTimerInterval = 5000;
// The advertisement image sits at this offset inside pnlAd; the find hint shares kAdLeft but sits
// at y 8, above the image.
constexpr int kAdLeft = 24;
constexpr int kAdTop = 40;
// Upper bound shared by both period fields, whether they count milliseconds or seconds.
constexpr int kPeriodMaximum = 99999999;
// Starting widths handed to the splitter for the chapter panel and the view; the view also has
// stretch 1, so it takes any extra width.
constexpr int kChapterPanelWidth = 240;
constexpr int kClientWidthHint = 674;

// Captions are UTF-8 literals. Qt::TabFocus means a mouse click leaves keyboard focus where it
// was, such as in the text view, while Tab still reaches the button.
QPushButton* MakeButton(const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The reading page calls this with 1000 and 100 for the scroll period in milliseconds, and with 10
// and 1 for the page period in seconds.
QSpinBox* MakePeriodField(int initial, int step, QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    // 0 may be typed; the window turns it into 1.
    field->setRange(0, kPeriodMaximum);
    field->setSingleStep(step);
    field->setValue(initial);
    return field;
}

// Puts a row layout on the page, so the page must have no layout yet. Each control is aligned to
// the top, and the trailing stretch packs the controls to the left. The page is returned so a
// builder can return this call directly.
QWidget* MakeButtonRow(QWidget* page, std::initializer_list<QWidget*> controls)
{
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    for (QWidget* control : controls) {
        layout->addWidget(control, 0, Qt::AlignTop);
    }
    layout->addStretch();
    return page;
}

// One decimal and a 0.1 step. The limits come from TReadingLayout, and QDoubleSpinBox clamps its
// value into the new range.
QDoubleSpinBox* MakeSpacingField(double minimum, double maximum, QWidget* parent)
{
    auto* field = new QDoubleSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setDecimals(1);
    field->setSingleStep(0.1);
    return field;
}

// Margins run from 0 to TReadingLayout::MaxMargin; the tooltip names the unit.
QSpinBox* MakeMarginField(QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    field->setRange(0, TReadingLayout::MaxMargin);
    field->setToolTip(QStringLiteral("像素"));
    return field;
}

// The buddy links the label to its field, so a mnemonic in the caption would move focus to the
// field.
QLabel* MakeLabel(const char* caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(buddy);
    return label;
}

// The action is created and owned by the menu; the pointer is returned so it can be kept in a
// field.
QAction* AddItem(QMenu* menu, const char* caption)
{
    return menu->addAction(QString::fromUtf8(caption));
}

} // namespace

void TMainFormUi::Build(QMainWindow* form)
{
    // Created first because BuildReadingArea hands it to the chapter panel.
    BookChapters = new TBookChapters(form);
    auto* central = new QWidget(form);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlBand = new QWidget(central);
    pnlBand->setFixedHeight(kBandHeight);
    BuildBand(pnlBand);
    layout->addWidget(pnlBand);
    // The shelf joins the book here once the window has its library.
    stkPages = new QStackedWidget(central);
    pnlReading = BuildReadingArea(stkPages);
    stkPages->addWidget(pnlReading);
    layout->addWidget(stkPages, 1);
    form->setCentralWidget(central);
    // Must follow BuildReadingArea, since BuildMenus attaches its context menu to bsSkinRichEdit1,
    // which only exists from then on.
    BuildMenus(form);
    BuildKeys(form);
    // Must follow BuildKeys, because BuildComponents adds acFindNext to the find dialog.
    BuildComponents(form);
}

void TMainFormUi::BuildBand(QWidget* band)
{
    // Each page is created without a parent; addTab reparents it into the tab widget.
    tabMain = new QTabWidget(band);
    tabMain->setFixedWidth(kTabWidth);
    tabMain->addTab(BuildReadingPage(), QStringLiteral("阅读"));
    tabMain->addTab(BuildDisplayPage(), QStringLiteral("显示"));
    tabMain->addTab(BuildSearchPage(), QStringLiteral("搜索"));
    tabMain->addTab(BuildHelpPage(), QStringLiteral("帮助"));
    // The sync, statistics and shelf buttons share the tab bar's top-right corner. The statistics
    // and shelf buttons are checkable, so they stay pressed until toggled back.
    auto* corner = new QWidget(tabMain);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->setSpacing(2);
    btnSync = MakeButton("同步", corner);
    btnSync->setToolTip(QStringLiteral("在多台电脑之间同步阅读位置、书签和书架"));
    btnStats = MakeButton("统计", corner);
    btnStats->setCheckable(true);
    btnShelf = MakeButton("书架", corner);
    btnShelf->setCheckable(true);
    btnShelf->setToolTip(QStringLiteral("Ctrl+L"));
    cornerLayout->addWidget(btnSync);
    cornerLayout->addWidget(btnStats);
    cornerLayout->addWidget(btnShelf);
    tabMain->setCornerWidget(corner, Qt::TopRightCorner);

    // pnlAd has no layout: the image and the hint are placed with move and can overlap.
    pnlAd = new QWidget(band);
    pnlAd->setCursor(Qt::PointingHandCursor);
    ArxAdImage1 = new TArxAdImage(pnlAd);
    ArxAdImage1->move(kAdLeft, kAdTop);
    lblFindHint = new QLabel(QStringLiteral("未找到"), pnlAd);
    lblFindHint->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; color: #8a5a00; border: 1px solid #e0c060;"
                                              " padding: 2px 10px; }"));
    // With no layout to size it, the hint is sized to its own text here.
    lblFindHint->adjustSize();
    // The starting place is kept in the struct as well as applied, so other code can read where
    // the hint goes.
    FindHintPlace = QPoint(kAdLeft, 8);
    lblFindHint->move(FindHintPlace);
    lblFindHint->hide();

    // tabMain has a fixed width, so the band's spare width all goes to pnlAd.
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabMain);
    layout->addWidget(pnlAd, 1);
}

QWidget* TMainFormUi::BuildReadingPage()
{
    // Grid rows: row 0 holds five buttons, row 1 the two period labels, and row 2 the two period
    // fields, the auto-display combo box and the chapter button.
    auto* page = new QWidget;
    btnOpen = MakeButton("打开", page);
    btnHistory = MakeButton("历史", page);
    btnBookmark = MakeButton("书签", page);
    lblAutoScroll = new QLabel(QStringLiteral("滚屏间隔(毫秒)"), page);
    edtAutoScroll = MakePeriodField(1000, 100, page);
    lblAutoPage = new QLabel(QStringLiteral("翻页间隔(秒)"), page);
    edtAutoPage = MakePeriodField(10, 1, page);
    btnChartsetCode = MakeButton("字符编码", page);
    cbbAutoDisplay = new QComboBox(page);
    // The item order fixes the indexes the combo box reports: 0 stops, 1 scrolls, 2 turns pages.
    cbbAutoDisplay->addItems({QStringLiteral("停止滚动"), QStringLiteral("自动滚屏"), QStringLiteral("自动翻页")});
    cbbAutoDisplay->setCurrentIndex(0);
    btnChapters = MakeButton("目录", page);
    // Checkable, and the chapter panel it matches starts hidden in BuildReadingArea.
    btnChapters->setCheckable(true);
    btnReadAloud = MakeButton("朗读", page);
    btnReadAloud->setToolTip(QStringLiteral("从选中处、光标处或本页开头读起（Ctrl+R）"));

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    grid->addWidget(btnOpen, 0, 0);
    grid->addWidget(btnHistory, 0, 1);
    grid->addWidget(btnBookmark, 0, 2);
    grid->addWidget(btnChartsetCode, 0, 3);
    grid->addWidget(btnReadAloud, 0, 4);
    grid->addWidget(lblAutoScroll, 1, 0, 1, 1);
    grid->addWidget(lblAutoPage, 1, 1, 1, 1);
    grid->addWidget(edtAutoScroll, 2, 0);
    grid->addWidget(edtAutoPage, 2, 1);
    grid->addWidget(cbbAutoDisplay, 2, 2);
    grid->addWidget(btnChapters, 2, 3);

    // Without these calls, Tab would follow creation order. The chain visits the three buttons,
    // then the period fields, then the encoding button, the combo box, the chapter button and the
    // read-aloud button.
    QWidget::setTabOrder(btnOpen, btnHistory);
    QWidget::setTabOrder(btnHistory, btnBookmark);
    QWidget::setTabOrder(btnBookmark, edtAutoScroll);
    QWidget::setTabOrder(edtAutoScroll, edtAutoPage);
    QWidget::setTabOrder(edtAutoPage, btnChartsetCode);
    QWidget::setTabOrder(btnChartsetCode, cbbAutoDisplay);
    QWidget::setTabOrder(cbbAutoDisplay, btnChapters);
    QWidget::setTabOrder(btnChapters, btnReadAloud);
    return page;
}

QWidget* TMainFormUi::BuildDisplayPage()
{
    auto* page = new QWidget;
    btnDispalyFont = MakeButton("字体", page);
    btnBackColor = MakeButton("背景颜色", page);
    btnFontColor = MakeButton("字体颜色", page);
    chkRememberPlace = new QCheckBox(QStringLiteral("记住阅读位置"), page);
    // Both switches start checked before any stored settings reach them.
    chkRememberPlace->setChecked(true);
    chkStatusLine = new QCheckBox(QStringLiteral("显示状态栏"), page);
    chkStatusLine->setChecked(true);
    cbbTheme = new QComboBox(page);
    // Item 0 is the custom entry, so theme i of ReadingThemes() sits at combo index i + 1.
    cbbTheme->addItem(QStringLiteral("自定义"));
    for (const TReadingTheme& theme : ReadingThemes()) {
        cbbTheme->addItem(theme.Name);
    }
    lblTheme = MakeLabel("主题", cbbTheme, page);
    btnFullScreen = MakeButton("全屏", page);
    btnFullScreen->setToolTip(QStringLiteral("F11；Esc 退出"));
    edtLineSpacing = MakeSpacingField(TReadingLayout::MinLineSpacing, TReadingLayout::MaxLineSpacing, page);
    lblLineSpacing = MakeLabel("行距", edtLineSpacing, page);
    edtParagraphSpacing = MakeSpacingField(0.0, TReadingLayout::MaxParagraphSpacing, page);
    lblParagraphSpacing = MakeLabel("段距", edtParagraphSpacing, page);
    chkFirstLineIndent = new QCheckBox(QStringLiteral("首行缩进"), page);
    edtLeftMargin = MakeMarginField(page);
    lblLeftMargin = MakeLabel("左边距", edtLeftMargin, page);
    edtRightMargin = MakeMarginField(page);
    lblRightMargin = MakeLabel("右边距", edtRightMargin, page);
    btnPageMode = BuildPageModeButton(page);

    // Three rows, as on the reading page, so the band keeps its height:
    // colours and the window, then the lines, then the page's edges and
    // the two switches.
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    // The casts give the braced list a single element type, so it deduces as a list of QWidget
    // pointers.
    for (QWidget* button : {static_cast<QWidget*>(btnDispalyFont), static_cast<QWidget*>(btnBackColor),
                            static_cast<QWidget*>(btnFontColor), static_cast<QWidget*>(btnFullScreen),
                            static_cast<QWidget*>(btnPageMode)}) {
        buttons->addWidget(button);
    }
    // The button row spans the eight columns; column 8 and row 3 stretch to absorb spare width and
    // height, packing the controls to the top left.
    grid->addLayout(buttons, 0, 0, 1, 8);
    grid->addWidget(lblTheme, 1, 0);
    grid->addWidget(cbbTheme, 1, 1);
    grid->addWidget(lblLineSpacing, 1, 2);
    grid->addWidget(edtLineSpacing, 1, 3);
    grid->addWidget(lblParagraphSpacing, 1, 4);
    grid->addWidget(edtParagraphSpacing, 1, 5);
    grid->addWidget(chkFirstLineIndent, 1, 6, 1, 2);
    grid->addWidget(lblLeftMargin, 2, 0);
    grid->addWidget(edtLeftMargin, 2, 1);
    grid->addWidget(lblRightMargin, 2, 2);
    grid->addWidget(edtRightMargin, 2, 3);
    grid->addWidget(chkRememberPlace, 2, 4, 1, 2);
    grid->addWidget(chkStatusLine, 2, 6, 1, 2);
    grid->setColumnStretch(8, 1);
    grid->setRowStretch(3, 1);

    // As on the reading page, an explicit chain replaces creation order.
    QWidget::setTabOrder(btnDispalyFont, btnBackColor);
    QWidget::setTabOrder(btnBackColor, btnFontColor);
    QWidget::setTabOrder(btnFontColor, btnFullScreen);
    QWidget::setTabOrder(btnFullScreen, btnPageMode);
    QWidget::setTabOrder(btnPageMode, cbbTheme);
    QWidget::setTabOrder(cbbTheme, edtLineSpacing);
    QWidget::setTabOrder(edtLineSpacing, edtParagraphSpacing);
    QWidget::setTabOrder(edtParagraphSpacing, chkFirstLineIndent);
    QWidget::setTabOrder(chkFirstLineIndent, edtLeftMargin);
    QWidget::setTabOrder(edtLeftMargin, edtRightMargin);
    QWidget::setTabOrder(edtRightMargin, chkRememberPlace);
    QWidget::setTabOrder(chkRememberPlace, chkStatusLine);
    return page;
}

// The page's row of buttons has room for one more: the reading mode, its
// two switches and the script the text is shown in sit in its menu.
QToolButton* TMainFormUi::BuildPageModeButton(QWidget* page)
{
    auto* button = new QToolButton(page);
    button->setText(QStringLiteral("阅读方式"));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(QStringLiteral("滚动、单页或双页；双页在窗口够宽时两页并排"));
    // The menu is parented to the button, so it is deleted with the button.
    pmPageMode = new QMenu(button);
    // A QActionGroup is exclusive by default, so checking one of the three modes unchecks the
    // other two.
    auto* modes = new QActionGroup(pmPageMode);
    // Iterates over the addresses of the three member pointers so each field is assigned; the
    // caption is chosen by comparing the address.
    for (QAction** mode : {&mnScrollMode, &mnSinglePage, &mnDoublePage}) {
        const char* caption = mode == &mnScrollMode ? "滚动" : mode == &mnSinglePage ? "单页" : "双页";
        *mode = AddItem(pmPageMode, caption);
        (*mode)->setCheckable(true);
        modes->addAction(*mode);
    }
    // Scroll mode is checked at start; the animation and new-page switches start on, and the
    // chapter-time switch starts off.
    mnScrollMode->setChecked(true);
    pmPageMode->addSeparator();
    mnPageAnimation = AddItem(pmPageMode, "翻页动画");
    mnChapterPage = AddItem(pmPageMode, "章节另起一页");
    for (QAction* option : {mnPageAnimation, mnChapterPage}) {
        option->setCheckable(true);
        option->setChecked(true);
    }
    // Beside the page's own options: a reader who turns pages by the clock
    // looks for it here, and the band has no room for another switch.
    mnChapterTimeLeft = AddItem(pmPageMode, "状态栏显示本章剩余时间");
    mnChapterTimeLeft->setCheckable(true);
    pmPageMode->addSeparator();
    // Both submenus are left empty here.
    pmBookScript = pmPageMode->addMenu(QStringLiteral("简繁转换"));
    pmDefaultScript = pmPageMode->addMenu(QStringLiteral("新书默认转换"));
    mnCleaning = pmPageMode->addAction(QStringLiteral("净化"));
    mnCleaning->setCheckable(true);
    mnCleaningRules = pmPageMode->addAction(QStringLiteral("净化规则…"));
    button->setMenu(pmPageMode);
    // Set after the menu is attached, so the minimum covers the caption together with the menu
    // arrow.
    button->setMinimumWidth(button->sizeHint().width());
    return button;
}

QWidget* TMainFormUi::BuildSearchPage()
{
    auto* page = new QWidget;
    btnFind = MakeButton("文本查找", page);
    btnDownloadBook = MakeButton("书籍下载", page);
    // The search and help pages are single rows of buttons.
    return MakeButtonRow(page, {btnFind, btnDownloadBook});
}

QWidget* TMainFormUi::BuildHelpPage()
{
    auto* page = new QWidget;
    btnGoHomePage = MakeButton("主页", page);
    btnGoBbs = MakeButton("论坛", page);
    btnAbout = MakeButton("关于", page);
    return MakeButtonRow(page, {btnGoHomePage, btnGoBbs, btnAbout});
}

QWidget* TMainFormUi::BuildReadingArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    splReading = new QSplitter(Qt::Horizontal, area);
    // The panel is splitter index 0 and the view area is index 1; index 1 stretches and cannot be
    // collapsed, so the view never disappears when the splitter is dragged.
    pnlChapters = new TChapterPanel(BookChapters, splReading);
    pnlChapters->hide();
    splReading->addWidget(pnlChapters);
    splReading->addWidget(BuildViewArea(splReading));
    splReading->setStretchFactor(1, 1);
    splReading->setCollapsible(1, false);
    splReading->setSizes({kChapterPanelWidth, kClientWidthHint});
    // The read-aloud bar and the status line sit under the splitter at their own heights.
    barReadAloud = new TReadingBar(area);
    lblStatus = new QLabel(area);
    lblStatus->setContentsMargins(6, 1, 6, 1);
    // The status text cannot be selected or clicked.
    lblStatus->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splReading, 1);
    layout->addWidget(barReadAloud);
    layout->addWidget(lblStatus);
    return area;
}

QWidget* TMainFormUi::BuildViewArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    // The view comes from the factory and is a wrapper, so its QWidget is reached through
    // widget().
    bsSkinRichEdit1 = CreateTextView(area);
    bsSkinScrollBar1 = new QScrollBar(Qt::Vertical, area);
    bsSkinScrollBar1->setFixedWidth(kScrollBarWidth);
    // The view is given the separate scroll bar, which sits at a fixed width to its right.
    bsSkinRichEdit1->attachScrollBar(bsSkinScrollBar1);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bsSkinRichEdit1->widget(), 1);
    layout->addWidget(bsSkinScrollBar1);
    return area;
}

void TMainFormUi::BuildMenus(QWidget* form)
{
    pmChartsetCode = new QMenu(form);
    mmANSICharSet = AddItem(pmChartsetCode, "ANSI 编码");
    mmUCS2CharSet = AddItem(pmChartsetCode, "UCS2 编码");
    mmUTF8CharSet = AddItem(pmChartsetCode, "UTF8 编码");
    mnUTF8BOMCharSet = AddItem(pmChartsetCode, "UTF8 无 BOM 编码");
    mmGB18030CharSet = AddItem(pmChartsetCode, "GB18030");
    mmBig5CharSet = AddItem(pmChartsetCode, "Big5");

    // The history menu is created empty.
    pmHistory = new QMenu(form);

    pmBookmark = new QMenu(form);
    mmAddBookmark1 = AddItem(pmBookmark, "添加书签");
    mmBookmarkManager1 = AddItem(pmBookmark, "书签管理");
    pmBookmark->addSeparator();

    pmRichEditMenu = new QMenu(form);
    mmAddBookmark2 = AddItem(pmRichEditMenu, "添加书签");
    mmBookmarkManager2 = AddItem(pmRichEditMenu, "书签管理");
    pmRichEditMenu->addSeparator();
    mmTextCopy = AddItem(pmRichEditMenu, "复制");
    // The shortcut is scoped to the view with its children and, because it is also added to the
    // view's widget, Ctrl+C copies while focus is in the view even with the context menu closed.
    mmTextCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mmTextCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    mnGoogleSerach = AddItem(pmRichEditMenu, "在谷歌搜索");
    mnBaiduSerach = AddItem(pmRichEditMenu, "在百度搜索");
    bsSkinRichEdit1->setContextMenu(pmRichEditMenu);
    bsSkinRichEdit1->widget()->addAction(mmTextCopy);
}

void TMainFormUi::BuildKeys(QWidget* form)
{
    // Each key becomes a window-wide action added to the form, so it fires wherever focus is in
    // the window; no handler is connected here.
    const auto key = [form](QKeySequence sequence) {
        auto* action = new QAction(form);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        form->addAction(action);
        return action;
    };
    // Open and Find are standard keys, so the platform chooses their sequence.
    acOpen = key(QKeySequence::Open);
    acFind = key(QKeySequence::Find);
    acFindNext = key(QKeySequence(Qt::Key_F3));
    acNextChapter = key(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    acPreviousChapter = key(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    acFullScreen = key(QKeySequence(Qt::Key_F11));
    acShelf = key(QKeySequence(Qt::CTRL | Qt::Key_L));
    acReadAloud = key(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Esc means nothing else to the window, but it should not swallow the
    // key while there is no full screen to leave.
    acLeaveFullScreen = key(QKeySequence(Qt::Key_Escape));
    acLeaveFullScreen->setEnabled(false);
}

void TMainFormUi::BuildComponents(QMainWindow* form)
{
    dlgOpen1 = new TOpenDialog(form);
    dlgOpen1->Filter = QStringLiteral("Text(*.txt)|*.txt|*.*(*.*)|*.*");
    dlgFont1 = new TFontDialog(form);
    dlgColor1 = new TColorDialog(form);
    dlgFind1 = new TFindDialog(form);
    // F3 finds on from the dialog as well as from the window.
    dlgFind1->addAction(acFindNext);

    // Neither auto-display timer is started and no interval is set on either here.
    AutoScrollTimer = new QTimer(form);
    AutoPageTimer = new QTimer(form);
    AdTimer = new QTimer(form);
    AdTimer->setInterval(kAdTimerInterval);
    // Started at build time, so the advertisement timer fires every kAdTimerInterval from then on,
    // whatever page is shown.
    AdTimer->start();
    ArxCheckUpdate1 = new TArxCheckUpdate(form);
}
