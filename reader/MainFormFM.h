#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <memory>

#include "arx/Arxtextfile.h"
#include "reader/MainFormUi.h"
#include "reading/PlaceController.h"

class TArxDynamicMenu;
class TChapterController;
class TFindController;
class TFullScreenController;
class TPagingController;
class TShownTextController;
class TReadAloudController;
class TReadingTimeController;
class TStatusLineController;
struct TSiteProbe;
class TArxTextFile;
class TDisplay;
class TFileHistory;
class TLibrary;
class TShelfPage;
class TShellPages;
class TReadingState;
class QFileInfo;
class QTimer;

// The reader's one long-lived window: the open book in a text view, the
// buttons, menus, dialogs and timers through which the user reads it.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The controls, for the window's own handlers and for tests that drive
    // the window as a person would.
    const TMainFormUi& Ui() const { return ui; }
    TDisplay* Display() const { return FDisplay.get(); }
    TFileHistory* FileHistory() const { return FFileHistory.get(); }
    QString CurrentFileName() const { return FFileName; }
    // The book the view shows, empty before the first.
    QString ShownFileName() const;
    TReadingState* ReadingState() const { return FReading.get(); }
    TLibrary* Library() const { return FLibrary.get(); }
    TShelfPage* Shelf() const { return FShelf; }
    TShellPages* Pages() const { return FPages; }
    TReadAloudController* Speech() const { return FSpeech; }
    TPagingController* Paging() const { return FPaging; }
    TShownTextController* ShownText() const { return FShownText; }

    // Opens a book as the open dialog and a drop do. A missing one is
    // reported and still enters the history; a folder, a device or a fifo
    // is reported and changes nothing.
    void OpenFile(const QString& name);
    // Once the window is shown: the book the program was started with, or
    // without one the book shown last, where it was left.
    void OpenAtStart(const QString& argument);
    // A book a later start handed over; the window comes to the front.
    void OpenHandedOver(const QString& name);
    // Keeps the place of the book shown and the window's place on disk.
    void SaveReadingState();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ConnectEvents();
    void ConnectReadingEvents();
    void ConnectDisplayEvents();
    void ConnectBookmarkEvents();
    void ConnectCommandEvents();
    void ConnectChapterEvents();
    void ConnectShelf();
    void ConnectSpeech();
    void ConnectSync();
    void ConnectReadingTime();

    void btnOpenClick();
    void btnHistoryClick();
    void ArxDynamicMenuFileHistoryLoad(QObject* Sender);
    void ArxDynamicMenuFileHistoryMenuClick(QObject* Sender);
    void btnChartsetCodeClick();
    void CharSetClick(arx::TCharEncode encode);
    void ScanBook();
    void UpdateReadingStatus();
    void ReadingLayoutChange();
    void ShowReadingLayout();
    void cbbThemeChange(int index);
    void FollowReadingColors();
    void mmTextCopyClick();
    void cbbAutoDisplayChange(int index);
    void edtAutoScrollChange();
    void edtAutoPageChange();
    void mnGoogleSerachClick();
    void mnBaiduSerachClick();
    void btnDownloadBookClick();
    void btnGoHomePageClick();
    void btnGoBbsClick();
    void btnAboutClick();
    void AdTimerTimer();
    void StartProbe();
    void StartOnlineServices();

    enum class TSearchEngine { Google, Baidu };
    void WebSearch(const QString& text, TSearchEngine engine);
    void ShowBook();
    void LoadDocument(arx::TCharEncode encode, bool detect, int position = 0);
    void LoadAs(int encoding, int position);
    void ReloadBook();
    void BookShown();
    void TakeOverPlaces();
    void RestoreWindowPlace();
    void chkRememberPlaceClick(bool checked);
    void StopAutoDisplay();
    void InitDisplay();
    bool CurrentFileExists() const;
    bool RefuseNonRegularFile(const QString& name);
    void ReportNoBook(const QString& name, arx::TFileState state);
    bool FoundBook(arx::TFileState loaded);

    TMainFormUi ui;
    TArxTextFile* ArxTextFile1 = nullptr;
    TArxDynamicMenu* ArxDynamicMenuFileHistory = nullptr;

    QString FFileName;
    std::unique_ptr<TFileHistory> FFileHistory;
    std::unique_ptr<TDisplay> FDisplay;
    std::unique_ptr<TReadingState> FReading;
    std::unique_ptr<TLibrary> FLibrary;
    TPlaceController* FPlaces = nullptr;
    TShelfPage* FShelf = nullptr;
    TReadingTimeController* FReadingTime = nullptr;
    TStatusLineController* FStatus = nullptr;
    TShellPages* FPages = nullptr;
    TChapterController* FChapters = nullptr;
    TFindController* FFind = nullptr;
    TFullScreenController* FFullScreen = nullptr;
    TReadAloudController* FSpeech = nullptr;
    TPagingController* FPaging = nullptr;
    TShownTextController* FShownText = nullptr;
    QTimer* FLayoutSaveTimer = nullptr;
    // Shared with the probe's thread, which may outlive the window.
    std::shared_ptr<TSiteProbe> FSiteProbe;
};
