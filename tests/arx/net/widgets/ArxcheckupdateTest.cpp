/*
 * Tests the update check component against a local server. SetUp fills ID, Version, Url and Goto.
 * It also replaces the message box and shell open handlers, so questions are recorded and answered
 * with the fixture's answer, and opened pages are recorded. Check runs Execute and waits for the
 * Finished signal, which comes at the end of each check whatever its result. Tests cover the
 * request address, how the reply is read, the OnNewVersion event, which Goto values open, and
 * destroying the component while it waits.
 */
#include <gtest/gtest.h>

#include <memory>

#include "arx/net/widgets/Arxcheckupdate.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/Shell.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitFor.h"

namespace {

class CheckUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each question is recorded and answered with answer, which tests switch to Cancel to see
        // that nothing opens.
        platform::setMessageBoxHandler([this](const platform::BoxRequest& r) {
            boxes.append(r);
            return answer;
        });
        platform::setShellOpenHandler([this](const QString& target) { opened << target; });
        check = std::make_unique<TArxCheckUpdate>();
        check->ID = "page_turn";
        check->Version = "2011-06-18";
        check->Url = server.url("/ver.php");
        check->Goto = "http://www.mozhou.example.com/";
        // Counting Finished lets Check tell one check's end from the next.
        QObject::connect(check.get(), &TArxCheckUpdate::Finished, [this] { ++finished; });
    }
    void TearDown() override
    {
        // The component is released first, while the recording handlers are still installed.
        check.reset();
        platform::setMessageBoxHandler({});
        platform::setShellOpenHandler({});
    }

    // Runs one check to its end.
    void Check()
    {
        // before is taken fresh on each call, so repeated Check calls each wait for their own
        // Finished.
        const int before = finished;
        check->Execute();
        ASSERT_TRUE(WaitFor([&] { return finished > before; }, 5000));
    }

    LocalHttpServer server;
    std::unique_ptr<TArxCheckUpdate> check;
    QList<platform::BoxRequest> boxes;
    platform::BoxResult answer = platform::BoxResult::Ok;
    QStringList opened;
    int finished = 0;
};

TEST_F(CheckUpdateTest, AsksWithTheQueryJoinedLiterallyAndOpensTheSiteOnOk)
{
    server.reply("/ver.php", 200, "1");
    Check();
    ASSERT_EQ(server.requests().size(), 1u);
    // The query is joined as written: "?id=" + ID + "&&ver=" + Version, with the doubled ampersand
    // kept and no escaping.
    EXPECT_EQ(server.requests()[0].target, "/ver.php?id=page_turn&&ver=2011-06-18");
    EXPECT_EQ(check->RequestUrl(), server.url("/ver.php?id=page_turn&&ver=2011-06-18"));
    ASSERT_EQ(boxes.size(), 1);
    // While Message is empty a default question is shown. Setting Message replaces the text but
    // keeps the caption.
    EXPECT_EQ(boxes[0].text, "有新版本软件是否查看？");
    EXPECT_EQ(boxes[0].caption, "询问");
    EXPECT_EQ(boxes[0].buttons, platform::BoxButtons::OkCancel);
    EXPECT_EQ(opened, QStringList{"http://www.mozhou.example.com/"});

    answer = platform::BoxResult::Cancel;
    check->Message = "新版本来了";
    Check();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, "新版本来了");
    EXPECT_EQ(boxes[1].caption, "询问");
    EXPECT_EQ(opened.size(), 1) << "Cancel opens nothing";
}

TEST_F(CheckUpdateTest, OnlyExactlyOneMeansANewerVersion)
{
    const struct {
        int status;
        QByteArray body;
    } none[] = {{200, "1\r\n"}, {200, " 1"}, {200, "01"}, {200, "true"}, {200, "0"}, {200, ""}, {404, "1"}, {500, "1"}};
    for (const auto& c : none) {
        server.reply("/ver.php", c.status, c.body);
        Check();
    }
    check->Url = QStringLiteral("http://127.0.0.1:%1/ver.php").arg(LocalHttpServer::unusedPort());
    // With no listener the request fails, and Check still sees Finished.
    Check();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(CheckUpdateTest, TheEventReplacesTheQuestion)
{
    server.reply("/ver.php", 200, "1");
    QList<QObject*> senders;
    // When OnNewVersion is set it replaces the question and is called with a null sender.
    check->OnNewVersion = [&](QObject* sender) { senders << sender; };
    Check();
    EXPECT_EQ(senders, QList<QObject*>{nullptr});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CheckUpdateTest, AGotoThatIsNoWebAddressIsNeverOpened)
{
    server.reply("/ver.php", 200, "1");
    // A file address, a plain path, an empty string and an ftp address each still bring up the
    // question answered OK, yet nothing is opened.
    for (const char* target : {"file:///etc/passwd", "/usr/bin/xterm", "", "ftp://example.com/"}) {
        check->Goto = target;
        Check();
    }
    EXPECT_EQ(boxes.size(), 4) << "the question is still asked";
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

TEST_F(CheckUpdateTest, DestroyedWhileTheServerIsSilentNothingIsAskedLater)
{
    // The server never answers, so the component is destroyed while its request is in flight;
    // finished stays 0.
    server.hang("/ver.php");
    check->Execute();
    ASSERT_TRUE(WaitFor([&] { return server.requests().size() == 1; }));
    check.reset();
    // The cancelled request ends within about a second and its answer goes
    // nowhere; the sanitizer build sees it if it touches the component.
    WaitFor([] { return false; }, 1500);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(finished, 0);
}

} // namespace
