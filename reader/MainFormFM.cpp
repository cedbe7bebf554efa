#include "reader/MainFormFM.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>

#include "arx/Arxbase.h"
#include "arx/Arxthread.h"
#include "arx/net/Arxwebserach.h"
#include "arx/net/widgets/Arxadimage.h"
#include "arx/net/widgets/Arxcheckupdate.h"
#include "arx/widgets/Arxbaseui.h"
#include "arx/widgets/Arxdynamicmenu.h"
#include "bookmarks/widgets/BookmarkController.h"
#include "download/widgets/BookDownloadFormFM.h"
#include "platform/widgets/OpenDialog.h"
#include "reader/AboutFormFM.h"
#include "reader/Config.h"
#include "reader/Display.h"
#include "reader/ProductConstants.h"
#include "reader/ReadingState.h"
#include "reader/ReadingThemes.h"
#include "reader/ShellPages.h"
#include "library/widgets/ShelfModel.h"
#include "library/widgets/ReadingTimeController.h"
#include "library/widgets/ShelfPage.h"
#include "library/widgets/StatsPage.h"
#include "library/Library.h"
#include "paging/PagingController.h"
#include "reading/ChapterController.h"
#include "reading/FindController.h"
#include "reading/FullScreenController.h"
#include "reading/StatusLineController.h"
#include "speech/widgets/ReadAloudController.h"
#include "sync/widgets/SyncController.h"
#include "transform/widgets/ShownTextController.h"
#include "view/ChapterPanel.h"
#include "view/ReadingLayout.h"
#include "view/TextView.h"
#include "view/text/BookChapters.h"

// Written by the probe's thread, read by the window's timer: the window
// may be gone before a slow probe ends, so the two share it.
struct TSiteProbe {
    std::atomic<bool> Running{false};
    std::atomic<bool> Reachable{false};
};

namespace {

constexpr int kClientWidth = 674;
constexpr int kClientHeight = 436;
// Reading places reach the disk at least this often, so a crash costs at
// most this much reading.
constexpr int kReadingSaveInterval = 60 * 1000;
// The reading layout is written this long after its last change.
constexpr int kLayoutSaveDelay = 500;
// Search engines read a few hundred characters of a query at most, and the
// desktop cannot hand on an address of megabytes: a whole book selected
// would freeze the window while its address is built, then fail to open.
constexpr qsizetype kMaxSearchLength = 1000;

// Something other than a book under the name: a folder, a device, a fifo.
bool IsNonRegularFile(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() && !info.isFile();
}

// On the probe's thread; Site is its own copy, as the program's constants
// may be destroyed at exit while a slow probe still runs.
void ProbeSite(TSiteProbe& Probe, const QString& Site)
{
    Probe.Running = true;
    Probe.Reachable = arx::CheckNetPass(Site);
    Probe.Running = false;
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
    , FSiteProbe(std::make_shared<TSiteProbe>())
{
    setWindowTitle(ProgramTitle);
    ui.Build(this);
    ArxTextFile1 = new TArxTextFile(this);
    ArxDynamicMenuFileHistory = new TArxDynamicMenu(this);
    ArxDynamicMenuFileHistory->SetPopupMenu(ui.pmHistory);
    ui.BookChapters->SetRulesFile(GetChapterRulesFileName());
    FLayoutSaveTimer = new QTimer(this);
    FLayoutSaveTimer->setSingleShot(true);
    FLayoutSaveTimer->setInterval(kLayoutSaveDelay);
    connect(FLayoutSaveTimer, &QTimer::timeout, this, &TMainForm::SaveReadingState);
    ConnectEvents();

    resize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    }

    FFileHistory = std::make_unique<TFileHistory>();
    FDisplay = std::make_unique<TDisplay>();
    FReading = std::make_unique<TReadingState>(GetReadingFileName());
    FLibrary = std::make_unique<TLibrary>(GetLibraryFileName());
    FPlaces = new TPlaceController(FLibrary.get(), ui.bsSkinRichEdit1, [this] { return FStatus->Progress(); }, this);
    FPlaces->SetPositionMap([this](int shown) { return FShownText->ToSource(shown); });
    ConnectReadingTime();
    InitDisplay();
    TakeOverPlaces();
    ConnectShelf();
    ConnectSpeech();
    ConnectSync();
    RestoreWindowPlace();
    setAcceptDrops(true);
    auto* readingTimer = new QTimer(this);
    connect(readingTimer, &QTimer::timeout, this, [this] {
        FPlaces->Note();
        SaveReadingState();
    });
    readingTimer->start(kReadingSaveInterval);
}

TMainForm::~TMainForm()
{
    FPlaces->Note();
    FReadingTime->Finish();
    SaveReadingState();
    try {
        FDisplay->SaveSettings();
    } catch (const std::exception& e) {
        // The program ends whatever happens; the user should still learn
        // that the settings of this session were not kept.
        arx::ErrorBox(QString::fromUtf8(e.what()), ErrorCaption, nullptr);
    }
    setAcceptDrops(false);
    FDisplay.reset();
    FFileHistory.reset();
}

void TMainForm::ConnectEvents()
{
    FStatus = new TStatusLineController(
        {this, ui.bsSkinRichEdit1, ui.bsSkinScrollBar1, ui.BookChapters, ui.pnlChapters, ui.lblStatus, ui.chkStatusLine,
         ui.mnChapterTimeLeft, [this] { return FPlaces->ShownFile(); }, [this] { return FPaging->PageText(); },
         [this] { return FReadingTime->Speed(); }},
        this);
    connect(FStatus, &TStatusLineController::Changed, this, [this] {
        FReading->StatusLine = FStatus->LineShown();
        FReading->ChapterTimeLeft = FStatus->TimeLeftShown();
        SaveReadingState();
    });
    ConnectReadingEvents();
    ConnectDisplayEvents();
    ConnectBookmarkEvents();
    ConnectCommandEvents();
    ConnectChapterEvents();
}

void TMainForm::ConnectReadingEvents()
{
    connect(ui.btnOpen, &QPushButton::clicked, this, &TMainForm::btnOpenClick);
    connect(ui.acOpen, &QAction::triggered, this, &TMainForm::btnOpenClick);
    connect(ui.btnHistory, &QPushButton::clicked, this, &TMainForm::btnHistoryClick);
    ArxDynamicMenuFileHistory->SetOnLoad([this](QObject* sender) { ArxDynamicMenuFileHistoryLoad(sender); });
    ArxDynamicMenuFileHistory->SetOnMenuClick(
        [this](QObject* sender) { ArxDynamicMenuFileHistoryMenuClick(sender); });
    connect(ui.btnChartsetCode, &QPushButton::clicked, this, &TMainForm::btnChartsetCodeClick);
    for (auto [action, encoding] : {std::pair{ui.mmANSICharSet, arx::ceANSI}, {ui.mmUCS2CharSet, arx::ceUCS2},
                                    {ui.mmUTF8CharSet, arx::ceUTF8}, {ui.mnUTF8BOMCharSet, arx::ceUTF8NoBOM},
                                    {ui.mmGB18030CharSet, arx::ceGB18030}, {ui.mmBig5CharSet, arx::ceBig5}}) {
        connect(action, &QAction::triggered, this, [this, encoding] { CharSetClick(encoding); });
    }
    FFind = new TFindController({ui.dlgFind1, ui.bsSkinRichEdit1, ui.lblFindHint, ui.pnlAd, ui.FindHintPlace,
                                 [this] { return FFullScreen->Active(); }},
                                this);
    connect(ui.btnFind, &QPushButton::clicked, FFind, &TFindController::ShowDialog);
    connect(ui.acFind, &QAction::triggered, FFind, &TFindController::ShowDialog);
    connect(ui.acFindNext, &QAction::triggered, FFind, &TFindController::FindNext);
    connect(ui.mmTextCopy, &QAction::triggered, this, &TMainForm::mmTextCopyClick);
}

void TMainForm::ConnectDisplayEvents()
{
    // The font dialog offers the text colour too. The theme shown follows
    // the colours even when Config.ini could not be written.
    for (auto [button, choose] : {std::pair{ui.btnDispalyFont, &TDisplay::ChooseFont},
                                  {ui.btnBackColor, &TDisplay::ChooseBackColor},
                                  {ui.btnFontColor, &TDisplay::ChooseFontColor}}) {
        connect(button, &QPushButton::clicked, this, [this, choose] {
            const auto follow = qScopeGuard([this] { FollowReadingColors(); });
            (FDisplay.get()->*choose)();
        });
    }
    connect(ui.cbbTheme, &QComboBox::activated, this,
            arx::Reported([this] { cbbThemeChange(ui.cbbTheme->currentIndex()); }));
    connect(ui.edtLineSpacing, &QDoubleSpinBox::valueChanged, this, &TMainForm::ReadingLayoutChange);
    connect(ui.edtParagraphSpacing, &QDoubleSpinBox::valueChanged, this, &TMainForm::ReadingLayoutChange);
    connect(ui.edtLeftMargin, &QSpinBox::valueChanged, this, &TMainForm::ReadingLayoutChange);
    connect(ui.edtRightMargin, &QSpinBox::valueChanged, this, &TMainForm::ReadingLayoutChange);
    connect(ui.chkFirstLineIndent, &QCheckBox::toggled, this, &TMainForm::ReadingLayoutChange);
    FFullScreen = new TFullScreenController(
        {this, ui.bsSkinRichEdit1, ui.pnlBand, ui.pnlChapters, ui.bsSkinScrollBar1, ui.acLeaveFullScreen}, this);
    connect(ui.btnFullScreen, &QPushButton::clicked, FFullScreen, &TFullScreenController::Toggle);
    connect(ui.acFullScreen, &QAction::triggered, FFullScreen, &TFullScreenController::Toggle);
    connect(FFullScreen, &TFullScreenController::Left, this, &TMainForm::UpdateReadingStatus);
    FPaging = new TPagingController({ui.bsSkinRichEdit1, ui.BookChapters, {ui.mnScrollMode, ui.mnSinglePage,
                                     ui.mnDoublePage}, ui.mnPageAnimation, ui.mnChapterPage, ui.cbbAutoDisplay,
                                     GetPagingFileName()}, this);
    connect(FPaging, &TPagingController::PageChanged, this, &TMainForm::UpdateReadingStatus);
    connect(FPaging, &TPagingController::ScrollingUnavailable, this, &TMainForm::StopAutoDisplay);
    FShownText = new TShownTextController({ui.bsSkinRichEdit1, ui.pmBookScript, ui.pmDefaultScript, ui.mnCleaning,
                                           ui.mnCleaningRules, GetTransformFileName(), GetCleaningRulesFileName()},
                                          this);
    connect(FShownText, &TShownTextController::TextCompleted, this, &TMainForm::ScanBook);
    connect(FShownText, &TShownTextController::LookChosen, this, [this](const TBookLook& look) {
        FPlaces->SetLook(look);
        ReloadBook();
    });
    connect(ui.cbbAutoDisplay, &QComboBox::activated, this, &TMainForm::cbbAutoDisplayChange);
    connect(ui.edtAutoScroll, &QSpinBox::valueChanged, this, &TMainForm::edtAutoScrollChange);
    connect(ui.edtAutoPage, &QSpinBox::valueChanged, this, &TMainForm::edtAutoPageChange);
    connect(ui.chkRememberPlace, &QCheckBox::toggled, this, &TMainForm::chkRememberPlaceClick);
}

void TMainForm::ConnectShelf()
{
    FShelf = new TShelfPage(FLibrary.get(), ui.stkPages);
    auto* stats = new TStatsPage(&FReadingTime->Stats(), [] { return QDate::currentDate(); }, ui.stkPages);
    FPages = new TShellPages({ui.stkPages, FShelf, ui.pnlReading, ui.bsSkinRichEdit1->widget(), ui.btnShelf, ui.acShelf,
                              stats, ui.btnStats}, this);
    // The minutes just read show on the page that opens.
    for (auto showing : {&TShellPages::ShelfShowing, &TShellPages::StatsShowing}) {
        connect(FPages, showing, FReadingTime, &TReadingTimeController::Write);
    }
    connect(FPages, &TShellPages::PageChanged, FReadingTime, &TReadingTimeController::Look);
    connect(FShelf, &TShelfPage::OpenRequested, this, &TMainForm::OpenFile);
    FShelf->ShowCovers(FReading->Shelf.Covers);
    FShelf->SetSortKey(FReading->Shelf.Sort);
    connect(FShelf, &TShelfPage::ViewChanged, this, [this] {
        FReading->Shelf = {FShelf->CoversShown(), FShelf->Model()->SortKey()};
        FLayoutSaveTimer->start();
    });
    connect(FPages, &TShellPages::ShelfShowing, FPlaces, &TPlaceController::Note);
}

// The voice reads the book on show: it and auto-scroll silence each other,
// it carries the place along, and it ends with the book.
void TMainForm::ConnectSpeech()
{
    FSpeech = new TReadAloudController(
        {ui.bsSkinRichEdit1, ui.BookChapters, ui.barReadAloud, ui.btnReadAloud, ui.acReadAloud, GetSpeechFileName()}, this);
    connect(FSpeech, &TReadAloudController::Started, this, &TMainForm::StopAutoDisplay);
    connect(FSpeech, &TReadAloudController::Moved, this, &TMainForm::UpdateReadingStatus);
    connect(FSpeech, &TReadAloudController::Listening, FPlaces, &TPlaceController::SetListening);
    connect(FPlaces, &TPlaceController::BookChanged, FSpeech, &TReadAloudController::Stop);
    connect(FPages, &TShellPages::ShelfShowing, FSpeech, &TReadAloudController::Stop);
    // The two would fight over the page: the later choice wins.
    connect(ui.cbbAutoDisplay, &QComboBox::activated, FSpeech, [this](int mode) {
        if (mode > 0) {
            FSpeech->Stop();
        }
    });
}

// Places, bookmarks and the shelf kept in step with the reader's other computers.
void TMainForm::ConnectSync()
{
    auto* sync = new TSyncController({this, ui.btnSync, FLibrary.get(), FPlaces, ui.bsSkinRichEdit1,
                                      [this](int source) { return FShownText->ToShown(source); }, GetSyncFileName(),
                                      GetSyncStateFileName(), {}}, this);
    connect(sync, &TSyncController::Jumping, this, &TMainForm::StopAutoDisplay);
    connect(sync, &TSyncController::Notice, FStatus, &TStatusLineController::SetNotice);
    auto* bookmarks = findChild<TBookmarkController*>();
    connect(sync, &TSyncController::BookmarksChanged, bookmarks, &TBookmarkController::MarkStale);
}

// Reading time is counted over the book on show, for the statistics, the
// shelf and the time the chapter will take.
void TMainForm::ConnectReadingTime()
{
    FReadingTime = new TReadingTimeController(
        {this, ui.bsSkinRichEdit1->widget(), FLibrary.get(),
         [this] { return FPages->ReadingShown() ? FPlaces->ShownFile() : QString(); },
         [this] { return FPlaces->Position(); }, [this] { return ui.bsSkinRichEdit1->textLength(); },
         [this] { return FSpeech->Reading() && !FSpeech->Paused(); }, {}},
        this);
    // Once the book is in place, not from inside its showing.
    connect(FPlaces, &TPlaceController::BookChanged, FReadingTime, &TReadingTimeController::Look, Qt::QueuedConnection);
    connect(FReadingTime, &TReadingTimeController::Written, FStatus, &TStatusLineController::Update);
}

void TMainForm::ConnectChapterEvents()
{
    FChapters = new TChapterController({ui.bsSkinRichEdit1, ui.BookChapters, ui.pnlChapters, ui.splReading,
                                        ui.btnChapters, ui.acNextChapter, ui.acPreviousChapter},
                                       this);
    connect(FChapters, &TChapterController::Moved, this, &TMainForm::UpdateReadingStatus);
    connect(FChapters, &TChapterController::RuleChosen, this, [this](const QString& rule) {
        FPlaces->SetChapterRule(rule);
        ScanBook();
    });
    connect(ui.BookChapters, &TBookChapters::Changed, this, &TMainForm::UpdateReadingStatus);
    // Said after the book is on screen, not from inside its loading.
    connect(
        ui.BookChapters, &TBookChapters::RulesBroken, this,
        [this](const QStringList& errors) { arx::HintBox(errors.join(u'\n'), HintCaption, this); },
        Qt::QueuedConnection);
    connect(ui.bsSkinScrollBar1, &QScrollBar::valueChanged, this, &TMainForm::UpdateReadingStatus);
}

void TMainForm::ConnectBookmarkEvents()
{
    auto* bookmarks = new TBookmarkController(
        {this, ui.bsSkinRichEdit1, ui.btnBookmark, ui.pmBookmark, {ui.mmAddBookmark1, ui.mmAddBookmark2},
         {ui.mmBookmarkManager1, ui.mmBookmarkManager2}, [this](int source) { return FShownText->ToShown(source); },
         [this](int shown) { return FShownText->ToSource(shown); }, [this] { return QFileInfo(FFileName).fileName(); }},
        this);
    connect(bookmarks, &TBookmarkController::Jumping, this, &TMainForm::StopAutoDisplay);
}

void TMainForm::ConnectCommandEvents()
{
    connect(ui.mnGoogleSerach, &QAction::triggered, this, arx::Reported([this] { mnGoogleSerachClick(); }));
    connect(ui.mnBaiduSerach, &QAction::triggered, this, arx::Reported([this] { mnBaiduSerachClick(); }));
    connect(ui.btnDownloadBook, &QPushButton::clicked, this, arx::Reported([this] { btnDownloadBookClick(); }));
    connect(ui.btnGoHomePage, &QPushButton::clicked, this, &TMainForm::btnGoHomePageClick);
    connect(ui.btnGoBbs, &QPushButton::clicked, this, &TMainForm::btnGoBbsClick);
    connect(ui.btnAbout, &QPushButton::clicked, this, arx::Reported([this] { btnAboutClick(); }));
    connect(ui.AdTimer, &QTimer::timeout, this, &TMainForm::AdTimerTimer);
}

void TMainForm::InitDisplay()
{
    FDisplay->FView = ui.bsSkinRichEdit1;
    FDisplay->FFontDialog = ui.dlgFont1;
    FDisplay->FColorDialog = ui.dlgColor1;
    FDisplay->FScrollBar = ui.bsSkinScrollBar1;
    FDisplay->SetScrollTimer(ui.AutoScrollTimer);
    FDisplay->SetPageTimer(ui.AutoPageTimer);
    FDisplay->LoadSettings();
    FFileHistory->LoadConfig();
    // The change rule applies to values the program sets too, so a stored
    // period below 1 is shown and applied as 1.
    {
        const QSignalBlocker blockScroll(ui.edtAutoScroll);
        const QSignalBlocker blockPage(ui.edtAutoPage);
        ui.edtAutoScroll->setValue(FDisplay->FScrollTime);
        ui.edtAutoPage->setValue(FDisplay->FPageTime);
    }
    edtAutoScrollChange();
    edtAutoPageChange();
    const QSignalBlocker blockRemember(ui.chkRememberPlace);
    ui.chkRememberPlace->setChecked(FReading->Remember);
    FPlaces->SetRemember(FReading->Remember);
    FStatus->Restore(FReading->StatusLine, FReading->ChapterTimeLeft);
    ShowReadingLayout();
    FollowReadingColors();
}

// A place saved on a screen that is gone would put the window out of reach.
void TMainForm::RestoreWindowPlace()
{
    const TWindowPlace& place = FReading->Window;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool onScreen = std::any_of(screens.begin(), screens.end(), [&place](const QScreen* screen) {
        return screen->availableGeometry().intersects(place.Geometry);
    });
    if (!place.Geometry.isNull() && onScreen) {
        setGeometry(place.Geometry);
    }
    if (place.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    FChapters->Restore(place.ChapterPanel);
}

void TMainForm::OpenFile(const QString& name)
{
    if (RefuseNonRegularFile(name)) {
        return;
    }
    StopAutoDisplay();
    FFileName = name;
    FFileHistory->Add(name);
    try {
        FFileHistory->SaveConfig();
    } catch (...) {
        // The history stays in memory; the book is no less readable for a
        // settings file that cannot be written.
        arx::ShowException(std::current_exception());
    }
    ShowBook();
}

void TMainForm::OpenAtStart(const QString& argument)
{
    if (!argument.isEmpty()) {
        OpenFile(argument);
        return;
    }
    const QString last = FPlaces->LastBook();
    // A book gone since the last session is no reason for a box at start.
    if (last.isEmpty() || !QFileInfo(last).isFile()) {
        FPages->ShowShelf();
        return;
    }
    FFileName = last;
    ShowBook();
}

void TMainForm::OpenHandedOver(const QString& name)
{
    if (isMinimized()) {
        // Back to what it was before, full screen or maximized included.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    raise();
    activateWindow();
    if (!name.isEmpty()) {
        OpenFile(name);
    }
}

// FFileName where the reader left it, in the encoding they chose for it.
void TMainForm::ShowBook()
{
    FPlaces->Note();
    const std::optional<TBookPlace> place = FPlaces->PlaceOf(FFileName);
    FShownText->Prepare(place ? place->Look : TBookLook());
    LoadAs(place ? place->Encoding : TBookPlace::NoEncoding, place ? place->Position : 0);
}

// In the encoding chosen for the book, or the one found when none was.
void TMainForm::LoadAs(int encoding, int position)
{
    const bool detect = encoding == TBookPlace::NoEncoding;
    LoadDocument(detect ? arx::ceANSI : static_cast<arx::TCharEncode>(encoding), detect, position);
}

// The book on show read anew, as it is now to be shown, where it was.
void TMainForm::ReloadBook()
{
    if (CurrentFileExists()) {
        LoadAs(FPlaces->Encoding(), FShownText->ToSource(ui.bsSkinRichEdit1->topPosition()));
    }
}

QString TMainForm::ShownFileName() const
{
    return FPlaces->ShownFile();
}

bool TMainForm::CurrentFileExists() const
{
    return QFileInfo(FFileName).isFile();
}

// A folder, a device or a fifo is no book, and no book to come back to
// either: the reader is told, and the window stays as it was, its current
// book and its history too.
bool TMainForm::RefuseNonRegularFile(const QString& name)
{
    if (!IsNonRegularFile(name)) {
        return false;
    }
    ReportNoBook(name, arx::TFileState::NotRegular);
    return true;
}

void TMainForm::ReportNoBook(const QString& name, arx::TFileState state)
{
    const QString& suffix = state == arx::TFileState::NotRegular ? NotRegularFileSuffix : MissingFileSuffix;
    arx::HintBox(name + suffix, HintCaption, this);
}

// Whether the load found a book to show; when not, the reader is told why.
// A file that is there but cannot be read shows as an empty book; one that
// cannot even be looked at (in a folder closed to the reader) is missing as
// far as the reader can tell.
bool TMainForm::FoundBook(arx::TFileState loaded)
{
    switch (loaded) {
    case arx::TFileState::Regular:
        return true;
    case arx::TFileState::Unreadable:
        if (QFileInfo::exists(FFileName)) {
            return true;
        }
        loaded = arx::TFileState::Missing;
        break;
    case arx::TFileState::Missing:
    case arx::TFileState::NotRegular:
        break;
    }
    ReportNoBook(FFileName, loaded);
    return false;
}

void TMainForm::LoadDocument(arx::TCharEncode encode, bool detect, int position)
{
    // What the name holds is judged by the load itself, on the file it
    // opens: a check made before could be outdated by then, and a book
    // deleted or replaced by a fifo in between would show as an empty one.
    const arx::TFileState loaded = ArxTextFile1->Load(FFileName);
    if (!FoundBook(loaded)) {
        return;
    }
    FPages->ShowReading();
    const QFileInfo file(FFileName);
    if (detect) {
        encode = ArxTextFile1->GetCharEncode();
    }
    TTextView* view = ui.bsSkinRichEdit1;
    view->beginUpdate();
    FShownText->Clear();
    if (ui.bsSkinScrollBar1->value() > 0) {
        ui.bsSkinScrollBar1->setValue(0);
    }
    bool shown = true;
    try {
        // Every show of the book reads the file anew, so the raw bytes need
        // not stay in memory beside the text, not even while it is decoded.
        FShownText->SetText(ArxTextFile1->TakeUCS2(encode), FPlaces->LookOf(FFileName), position);
    } catch (const std::exception&) {
        FShownText->Clear();
        shown = false;
    }
    ArxTextFile1->Clear();
    view->endUpdate();
    if (shown) {
        FPlaces->Shown(FFileName, detect ? TBookPlace::NoEncoding : encode, encode);
    } else {
        FPlaces->Cleared();
    }
    ScanBook();
    if (shown) {
        BookShown();
    }
    setWindowTitle(shown ? file.fileName() + QStringLiteral(" - ") + ProgramTitle : ProgramTitle);
}

void TMainForm::BookShown()
{
    // Whatever opened the book, a button or a menu, the next key is the
    // reader's next page.
    ui.bsSkinRichEdit1->setViewFocus();
    FPlaces->Note();
    SaveReadingState();
}

// Places of earlier releases move into the library once it holds them
// safely; until then Reading.ini keeps them.
void TMainForm::TakeOverPlaces()
{
    const std::vector<TBookPlace>& legacy = FReading->Books();
    const qint64 savedAt = QFileInfo(FReading->FileName()).lastModified().toMSecsSinceEpoch();
    if (!legacy.empty() && FLibrary->TakeOver(legacy, savedAt)) {
        FReading->DropBooks();
        FReading->Save();
    }
    if (FLibrary->Rebuilt()) {
        const QStringList history = FFileHistory->GetList();
        FLibrary->TakeOver(PlacesAtStart(history), QFileInfo(GetConfigFileName()).lastModified().toMSecsSinceEpoch());
        // Said once the window is up; the book opens meanwhile.
        QTimer::singleShot(0, this, [this] { arx::HintBox(FLibrary->Notice(), HintCaption, this); });
    }
}

void TMainForm::SaveReadingState()
{
    const TFullScreenController::TWindowPlace place = FFullScreen->WindowPlace();
    FReading->Window = {place.Geometry, place.Maximized, FChapters->State()};
    FReading->Save();
}

void TMainForm::chkRememberPlaceClick(bool checked)
{
    FPlaces->SetRemember(checked);
    FReading->Remember = checked;
    SaveReadingState();
}

void TMainForm::StopAutoDisplay()
{
    {
        const QSignalBlocker block(ui.cbbAutoDisplay);
        ui.cbbAutoDisplay->setCurrentIndex(0);
    }
    FDisplay->SetAutoMode(0);
}

void TMainForm::btnOpenClick()
{
    const QStringList history = FFileHistory->GetList();
    ui.dlgOpen1->InitialDir = history.isEmpty() ? QString() : QFileInfo(history.last()).absolutePath();
    if (ui.dlgOpen1->Execute(this)) {
        OpenFile(ui.dlgOpen1->FileName);
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!arx::GetDragFileName(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QString name = arx::GetDragFileName(event->mimeData());
    if (name.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    OpenFile(name);
}

void TMainForm::btnHistoryClick()
{
    ArxDynamicMenuFileHistory->Load();
    arx::PopMenu(ui.pmHistory, ui.btnHistory, 0, 0);
}

void TMainForm::ArxDynamicMenuFileHistoryLoad(QObject*)
{
    ArxDynamicMenuFileHistory->Clear();
    for (const QString& name : FFileHistory->GetList()) {
        ArxDynamicMenuFileHistory->Add(name);
    }
}

void TMainForm::ArxDynamicMenuFileHistoryMenuClick(QObject* Sender)
{
    const QString name = TArxDynamicMenu::Caption(qobject_cast<QAction*>(Sender));
    if (RefuseNonRegularFile(name)) {
        return;
    }
    StopAutoDisplay();
    FFileName = name;
    ShowBook();
}

void TMainForm::btnChartsetCodeClick()
{
    arx::PopMenu(ui.pmChartsetCode, ui.btnChartsetCode, 0, 0);
}

void TMainForm::CharSetClick(arx::TCharEncode encode)
{
    StopAutoDisplay();
    if (CurrentFileExists()) {
        LoadDocument(encode, false);
    }
}

void TMainForm::ScanBook()
{
    // Chapters are found in the whole shown text, once it is made.
    const bool whole = !FPlaces->ShownFile().isEmpty() && !FShownText->Completing();
    FChapters->Scan(whole ? ui.bsSkinRichEdit1->text() : QString(), FPlaces->ChapterRule());
    UpdateReadingStatus();
}

void TMainForm::UpdateReadingStatus()
{
    FStatus->Update();
}

// Layout as the display page shows it, on the view at once and on disk.
void TMainForm::ReadingLayoutChange()
{
    TReadingLayout layout;
    layout.lineSpacing = ui.edtLineSpacing->value();
    layout.paragraphSpacing = ui.edtParagraphSpacing->value();
    layout.leftMargin = ui.edtLeftMargin->value();
    layout.rightMargin = ui.edtRightMargin->value();
    layout.firstLineIndent = ui.chkFirstLineIndent->isChecked();
    FReading->Layout = layout.clamped();
    ui.bsSkinRichEdit1->setReadingLayout(FReading->Layout);
    // A held spin-box arrow changes the layout many times a second; the
    // file is written once it rests.
    FLayoutSaveTimer->start();
}

// The remembered layout into the display page and onto the view, before
// the first book is laid out.
void TMainForm::ShowReadingLayout()
{
    const TReadingLayout& layout = FReading->Layout;
    {
        const QSignalBlocker blockLine(ui.edtLineSpacing);
        const QSignalBlocker blockParagraph(ui.edtParagraphSpacing);
        const QSignalBlocker blockLeft(ui.edtLeftMargin);
        const QSignalBlocker blockRight(ui.edtRightMargin);
        const QSignalBlocker blockIndent(ui.chkFirstLineIndent);
        ui.edtLineSpacing->setValue(layout.lineSpacing);
        ui.edtParagraphSpacing->setValue(layout.paragraphSpacing);
        ui.edtLeftMargin->setValue(layout.leftMargin);
        ui.edtRightMargin->setValue(layout.rightMargin);
        ui.chkFirstLineIndent->setChecked(layout.firstLineIndent);
    }
    ui.bsSkinRichEdit1->setReadingLayout(layout);
}

// A theme is only its two colours, set and saved as the colour dialogs set
// and save them; "自定义" leaves the colours as they are.
void TMainForm::cbbThemeChange(int index)
{
    const auto follow = qScopeGuard([this] { FollowReadingColors(); });
    const TReadingTheme* theme = FindReadingTheme(ui.cbbTheme->itemText(index));
    if (!theme) {
        return;
    }
    FDisplay->SetFontColor(BgrFromColor(theme->Font));
    FDisplay->SetBackColor(BgrFromColor(theme->Back));
    FDisplay->SaveSettings();
}

// The theme whose colours are on the page, else "自定义".
void TMainForm::FollowReadingColors()
{
    const QColor font = ColorFromBgr(FDisplay->GetFontColor());
    const QColor back = ColorFromBgr(FDisplay->GetBackColor());
    const TReadingTheme* theme = MatchReadingTheme(font, back);
    const QSignalBlocker block(ui.cbbTheme);
    ui.cbbTheme->setCurrentIndex(theme ? std::max(0, ui.cbbTheme->findText(theme->Name)) : 0);
    // The line under the text is part of the page: a bright bar under a
    // night page would glare, above all in full screen.
    QPalette palette = ui.lblStatus->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, font);
    ui.lblStatus->setPalette(palette);
    ui.lblStatus->setAutoFillBackground(true);
}

void TMainForm::mmTextCopyClick()
{
    arx::CopyToClipboard(ui.bsSkinRichEdit1->selectedText());
}

void TMainForm::cbbAutoDisplayChange(int index)
{
    FDisplay->SetAutoMode(index);
}

void TMainForm::edtAutoScrollChange()
{
    if (ui.edtAutoScroll->value() < 1) {
        ui.edtAutoScroll->setValue(1);
        return; // setValue raised this handler again with the corrected value.
    }
    FDisplay->SetScrollTime(ui.edtAutoScroll->value());
}

void TMainForm::edtAutoPageChange()
{
    if (ui.edtAutoPage->value() < 1) {
        ui.edtAutoPage->setValue(1);
        return;
    }
    FDisplay->SetPageTime(ui.edtAutoPage->value());
}

void TMainForm::mnGoogleSerachClick()
{
    WebSearch(ui.bsSkinRichEdit1->selectedText(), TSearchEngine::Google);
}

void TMainForm::mnBaiduSerachClick()
{
    WebSearch(ui.bsSkinRichEdit1->selectedText(), TSearchEngine::Baidu);
}

void TMainForm::WebSearch(const QString& text, TSearchEngine engine)
{
    QString query = text.left(kMaxSearchLength);
    if (!query.isEmpty() && query.back().isHighSurrogate()) {
        query.chop(1);
    }
    const TArxWebSerach search;
    arx::ShellOpen(engine == TSearchEngine::Google ? search.Google(query) : search.BaiDu(query));
}

void TMainForm::btnDownloadBookClick()
{
    arx::FormShowModal(new TBookDownloadForm(this));
}

void TMainForm::btnGoHomePageClick()
{
    arx::ShellOpen(SiteUrl);
}

void TMainForm::btnGoBbsClick()
{
    arx::ShellOpen(BbsUrl);
}

void TMainForm::btnAboutClick()
{
    arx::FormShowModal(new TAboutForm(this));
}

void TMainForm::AdTimerTimer()
{
    if (!FSiteProbe->Running.load()) {
        StartProbe();
    }
    if (!FSiteProbe->Reachable.load()) {
        return;
    }
    ui.AdTimer->stop();
    StartOnlineServices();
}

void TMainForm::StartProbe()
{
    // Marked running before the thread exists, so a quick next tick starts
    // no second probe.
    FSiteProbe->Running = true;
    try {
        CreateArxThread([probe = FSiteProbe, site = SiteUrl] { ProbeSite(*probe, site); }, false);
    } catch (...) {
        // No thread now; the next tick tries again.
        FSiteProbe->Running = false;
    }
}

void TMainForm::StartOnlineServices()
{
    try {
        ui.ArxAdImage1->SetAdUrl(AdConfigUrl);
        ui.ArxAdImage1->Execute();
        TArxCheckUpdate* check = ui.ArxCheckUpdate1;
        check->ID = UpdateId;
        check->Version = UpdateVersion;
        check->Url = UpdateUrl;
        check->Goto = UpdateGotoUrl;
        check->Execute();
    } catch (...) {
        // Advertisements and updates are the maker's business; the reader
        // is not to be bothered with their failures.
    }
}
