/*
 * Sets sync up from its button against a local DAV server, first with a wrong password and then
 * the right one. A modal hook fills and accepts the settings dialog the way a user would. The test
 * then checks the status line, the bookmarks file written to the server, and the settings file
 * saved in the app folder.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sync/widgets/SyncSettingsDialog.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/support/DavServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WaitFor.h"

// 同步 opens 设置; what is given there syncs, and a failure is a quiet word
// at the end of the status line, never a box.
TEST_F(MainFormTest, SyncIsSetUpFromItsButtonAndFailsQuietly)
{
    const ScopedEnv noKeyring = ScopedEnv::NoSessionBus();
    TDavServer server;
    form->OpenFile(WriteGbk("book.txt", QStringLiteral("第一章 开始\n正文。\n").repeated(400)));
    // The hook is cleared right after the click, so no later dialog is filled in by it.
    auto fill = [&](const QString& password) {
        platform::setModalHook([&, password](QDialog* dialog) {
            auto* settings = qobject_cast<TSyncSettingsDialog*>(dialog);
            EXPECT_NE(settings, nullptr);
            settings->EnabledBox()->setChecked(true);
            settings->UrlEdit()->setText(server.Url());
            settings->UserEdit()->setText(TDavServer::User);
            settings->PasswordEdit()->setText(password);
            return int(QDialog::Accepted);
        });
        ui().btnSync->click();
        platform::setModalHook({});
    };
    fill(QStringLiteral("wrong"));
    EXPECT_TRUE(WaitFor([&] { return ui().lblStatus->text().endsWith(QStringLiteral("同步失败：用户名或密码不对")); },
                        20'000))
        << ui().lblStatus->text().toStdString();
    fill(TDavServer::Password);
    // Success shows as the failure word leaving the status line and the bookmarks file appearing
    // on the server, with each wait allowed 20 seconds.
    EXPECT_TRUE(WaitFor([&] { return !ui().lblStatus->text().contains(QStringLiteral("同步失败")); }, 20'000));
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(server.Path(QStringLiteral("dav/mozhou-reader/bookmarks.json"))); },
                        20'000));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(QFile::exists(app.file(QStringLiteral("Sync.ini"))));
}
