/*
 * Runs whole reader windows against a local WebDAV server. Each `TReaderWindow` has a real text
 * view, a `TPlaceController` that records places into its library, and a `TSyncController`
 * configured to the server. The tests cover a book opening where another computer left it, a
 * conflict asked through the message box handler and asked once, a failed round reported by notice
 * only, and the settings dialog's status lines through the modal hook. They also cover the
 * dialog's checks and a settings file without the password. Message box and modal handlers are set
 * per test and reset afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include "library/Library.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Modal.h"
#include "reading/PlaceController.h"
#include "sync/PasswordStore.h"
#include "sync/widgets/SyncController.h"
#include "sync/widgets/SyncSettingsDialog.h"
#include "tests/support/DavServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/sync/SyncComputer.h"
#include "view/TextView.h"
#include "view/TextViewFactory.h"

namespace {

// A reader's window on one computer: its own data folder and copy of the
// book, a real view, the place controller and the sync controller.
class TReaderWindow {
public:
    // Members are built in declaration order: the folder first, then the library inside it, then
    // the window. The view and both controllers are children of the window.
    TReaderWindow(const QString& name, const QString& bookPath, const QString& url)
        : Name(name)
    {
        Book = Dir.filePath(bookPath);
        WriteNovel(Book);
        Window.resize(500, 400);
        View = CreateTextView(&Window);
        View->widget()->resize(Window.size());
        Window.show();
        // The progress callback reads the live view through `this`, so the window must outlive the
        // controller; it does, as the controller's parent.
        Places = new TPlaceController(&Library, View, [this] { return TPlaceController::TProgress{Percent(), {}}; },
                                      &Window);
        Sync = new TSyncController({&Window, &Button, &Library, Places, View, [](int source) { return source; },
                                    Dir.filePath("Sync.ini"), Dir.filePath("SyncState.json"),
                                    Dir.filePath("Bookmark.xml")},
                                   &Window);
        // Loads whatever the controller wrote, or defaults with a generated device id and name,
        // then turns syncing on for this server.
        TSyncSettings settings = TSyncSettings::Load(Dir.filePath("Sync.ini"));
        settings.Enabled = true;
        settings.Url = url;
        settings.User = TDavServer::User;
        settings.DeviceName = name;
        Sync->Configure(settings, TDavServer::Password);
    }

    // Returns 0 for an empty text to avoid dividing by zero. At position 20,000 of a
    // 150,000-character text it gives about 13.3.
    double Percent() const { return View->textLength() ? 100.0 * View->topPosition() / View->textLength() : 0; }

    // Opens the book where this computer's library has it.
    void Open()
    {
        View->setText(QString::fromUtf8(SampleNovel()));
        // Starts at the library's place, or at 0 for a book never read here.
        View->setTopPosition(Places->PlaceOf(Book).value_or(TBookPlace()).Position);
        Places->Shown(Book, TBookPlace::NoEncoding, 0);
    }
    void ReadTo(int position)
    {
        View->setTopPosition(position);
        // Records the new top position as the current place.
        Places->Note();
    }
    // The last round's error, once every round asked for is over.
    QString SyncNow()
    {
        // The spy is made before `SyncNow`, so a `Synced` signal sent quickly is not missed. The
        // result is that signal's first argument, or "no round" after 20 seconds.
        QSignalSpy synced(Sync, &TSyncController::Synced);
        Sync->SyncNow();
        return WaitFor([&] { return !synced.isEmpty() && !Sync->Busy(); }, 20'000) ? synced.last().at(0).toString()
                                                                                   : QStringLiteral("no round");
    }

    QString Name;
    QTemporaryDir Dir;
    QString Book;
    // Declared before the window, so it outlives both controllers, which the window deletes.
    TLibrary Library{Dir.filePath("Library.db")};
    QWidget Window;
    QPushButton Button{&Window};
    TTextView* View = nullptr;
    TPlaceController* Places = nullptr;
    TSyncController* Sync = nullptr;
};

class SyncControllerTest : public ::testing::Test {
protected:
    // Resets the handler, so no later test calls into a finished test's captured locals.
    void TearDown() override { platform::setMessageBoxHandler({}); }
    // Without a session bus there is no keyring, and the password stays only in memory.
    const ScopedEnv NoKeyring = ScopedEnv::NoSessionBus();
    TDavServer Server;
};

} // namespace

TEST_F(SyncControllerTest, ABookOpensWhereTheOtherComputerLeftItAndTheConflictIsAsked)
{
    TReaderWindow home(QStringLiteral("书房"), QStringLiteral("书/诡秘之主.txt"), Server.Url());
    TReaderWindow laptop(QStringLiteral("笔记本"), QStringLiteral("下载/诡秘 (1).txt"), Server.Url());
    home.Open();
    home.ReadTo(20'000);
    // Read after the jump, because the view may settle on the start of the line rather than
    // exactly 20,000.
    const int sentence = home.View->topPosition(); // where the line holding it starts
    ASSERT_EQ(home.SyncNow(), QString());

    // The laptop opens its copy: the record comes in while the page is
    // untouched, and the view goes to home's sentence.
    QSignalSpy jumping(laptop.Sync, &TSyncController::Jumping);
    laptop.Open();
    ASSERT_TRUE(WaitFor([&] { return laptop.View->topPosition() == sentence; }, 15'000));
    // The controller announces the jump once.
    EXPECT_EQ(jumping.size(), 1);
    EXPECT_EQ(laptop.Library.Find(laptop.Book)->Position, sentence);
    ASSERT_TRUE(WaitFor([&] { return !laptop.Sync->Busy(); }, 15'000));

    // Both read on, the laptop later: home, reading, is asked.
    home.ReadTo(30'000);
    // A short pause makes the laptop's place strictly later by the clock than home's.
    QThread::msleep(20);
    laptop.ReadTo(40'000);
    ASSERT_EQ(laptop.SyncNow(), QString());
    QStringList asked;
    platform::setMessageBoxHandler([&](const platform::BoxRequest& box) {
        asked << box.text;
        return platform::BoxResult::Ok;
    });
    // Zeroed on both controllers, so timing after opening the book does not affect the prompt.
    laptop.Sync->OpenGraceMs = 0;
    home.Sync->OpenGraceMs = 0;
    ASSERT_EQ(home.SyncNow(), QString());
    ASSERT_EQ(asked.size(), 1);
    // Only the start and end are checked; the middle holds the place.
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("另一台设备（笔记本）读到了 ")) && asked[0].endsWith(QStringLiteral("，是否跳转？")))
        << asked[0].toStdString();
    // Answering Ok moves home to the laptop's place.
    EXPECT_EQ(home.View->topPosition(), laptop.View->topPosition());

    // Asked once: the same place is not offered again.
    home.SyncNow();
    // A second round finds the same place and asks nothing more.
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(SyncControllerTest, AFailedSyncIsSaidQuietly)
{
    TReaderWindow home(QStringLiteral("书房"), QStringLiteral("a.txt"), Server.Url());
    QStringList notices;
    // Notices are collected to check the status text, with no box shown.
    QObject::connect(home.Sync, &TSyncController::Notice, [&](const QString& text) { notices << text; });
    bool boxed = false;
    platform::setMessageBoxHandler([&](const platform::BoxRequest&) {
        boxed = true;
        return platform::BoxResult::Ok;
    });
    home.Open();
    home.ReadTo(1000);
    TSyncSettings settings = home.Sync->Settings();
    // Same settings, wrong password: only the password changes.
    home.Sync->Configure(settings, QStringLiteral("wrong"));
    EXPECT_EQ(home.SyncNow(), QStringLiteral("用户名或密码不对"));
    EXPECT_EQ(notices.last(), QStringLiteral("同步失败：用户名或密码不对"));
    EXPECT_FALSE(boxed);
    home.Sync->Configure(settings, TDavServer::Password);
    EXPECT_EQ(home.SyncNow(), QString());
    // A good round clears the notice.
    EXPECT_EQ(notices.last(), QString());
}

TEST_F(SyncControllerTest, SettingsSayTheRoundsResultAndThatNoKeyringKeepsThePassword)
{
    TReaderWindow home(QStringLiteral("书房"), QStringLiteral("a.txt"), Server.Url());
    ASSERT_EQ(home.SyncNow(), QString());
    // The dialog's status is a label with one line per message.
    const auto lines = [](QDialog* dialog) {
        return qobject_cast<TSyncSettingsDialog*>(dialog)->StatusLabel()->text().split(QLatin1Char('\n'));
    };
    const QStringList roundWent{QStringLiteral("已同步"), QStringLiteral("系统密钥环不可用：密码只保存到阅读器关闭")};
    QStringList opened, afterRound, afterKeyring;
    // The hook runs while the settings dialog is modal. It clicks sync now inside the dialog, then
    // saves a new password, and waits each time for the status to change.
    platform::setModalHook([&](QDialog* dialog) {
        opened = lines(dialog);
        qobject_cast<TSyncSettingsDialog*>(dialog)->SyncNowButton()->click();
        WaitFor([&] { return lines(dialog) == roundWent; }, 15'000);
        afterRound = lines(dialog);
        // The keyring's answer to a later save comes when the round is over.
        QSignalSpy saved(home.Sync->findChild<TPasswordStore*>(), &TPasswordStore::Saved);
        home.Sync->Configure(home.Sync->Settings(), QStringLiteral("另一个密码"));
        WaitFor([&] { return !saved.isEmpty(); }, 15'000);
        afterKeyring = saved.isEmpty() ? QStringList{QStringLiteral("the keyring never answered")} : lines(dialog);
        return int(QDialog::Rejected);
    });
    home.Button.click();
    platform::setModalHook({});
    // Before the round in the dialog, only the keyring line is shown.
    EXPECT_EQ(opened, QStringList{roundWent[1]});
    EXPECT_EQ(afterRound, roundWent);
    EXPECT_EQ(afterKeyring, roundWent);
}

TEST_F(SyncControllerTest, TheSettingsDialogKeepsItsFieldsAndChecksTheAddress)
{
    TSyncSettings settings;
    settings.DeviceId = QStringLiteral("id-1");
    settings.DeviceName = QStringLiteral("书房");
    // Built with settings and an empty password, without a parent.
    TSyncSettingsDialog dialog({settings, QString()}, nullptr);
    QSignalSpy syncNow(&dialog, &TSyncSettingsDialog::SyncNow);
    dialog.EnabledBox()->setChecked(true);
    dialog.UrlEdit()->setText(QStringLiteral("ftp://nas/dav"));
    dialog.SyncNowButton()->click();
    // An address without http or https sends no signal and explains in the status.
    EXPECT_TRUE(syncNow.isEmpty());
    EXPECT_EQ(dialog.StatusLabel()->text(), QStringLiteral("同步地址要以 http:// 或 https:// 开头"));

    // Spaces around the address are trimmed in the values.
    dialog.UrlEdit()->setText(QStringLiteral(" https://nas.local/dav/ "));
    dialog.UserEdit()->setText(QStringLiteral("reader"));
    dialog.PasswordEdit()->setText(QStringLiteral("p w"));
    dialog.DeviceEdit()->setText(QString());
    dialog.SyncNowButton()->click();
    ASSERT_EQ(syncNow.size(), 1);
    const TSyncSettingsDialog::TValues values = dialog.Values();
    EXPECT_EQ(values.Settings.Url, QStringLiteral("https://nas.local/dav/"));
    EXPECT_EQ(values.Password, QStringLiteral("p w"));
    EXPECT_EQ(values.Settings.DeviceName, QStringLiteral("书房")) << "an empty name keeps the one it had";
    EXPECT_EQ(values.Settings.DeviceId, QStringLiteral("id-1"));
    EXPECT_TRUE(values.Settings.Enabled);
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(SyncControllerTest, SettingsLiveInAFileOfOursWithoutThePassword)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Sync.ini");
    TSyncSettings settings = TSyncSettings::Load(file);
    // Loading from a file that does not exist still gives a device id and name.
    EXPECT_FALSE(settings.DeviceId.isEmpty());
    EXPECT_FALSE(settings.DeviceName.isEmpty());
    settings.Enabled = true;
    settings.Url = QStringLiteral("https://nas/dav/");
    settings.User = QStringLiteral("读者");
    settings.Save(file);
    EXPECT_EQ(TSyncSettings::Load(file), settings);
    QFile saved(file);
    saved.open(QIODevice::ReadOnly);
    // The password never reaches this file.
    EXPECT_FALSE(saved.readAll().contains("Password"));
}
