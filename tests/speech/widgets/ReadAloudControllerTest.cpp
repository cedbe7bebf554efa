/*
 * Tests TReadAloudController as it drives a TReaderView, a TReadingBar, a button and a QAction
 * over one speech engine and service shared by the suite. Each test builds the page, loads a
 * two-chapter book and waits for the chapter scan. It then makes the controller, which keeps its
 * settings in Speech.ini in a temporary directory. The tests start and steer reading through the
 * button, the action, the bar's buttons and keys on the view. They follow the voice through the
 * Listening, Moved and Stopped signals and through the view's top and bottom positions.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "platform/widgets/MessageBox.h"
#include "speech/widgets/ReadAloudController.h"
#include "speech/widgets/ReadingBar.h"
#include "tests/support/SpeechService.h"
#include "tests/support/WaitFor.h"
#include "view/ReaderView.h"
#include "view/text/BookChapters.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr int kSentenceMs = 10000;

// Two chapters of short lines, more than a page of them each.
QString Book()
{
    // Each chapter is a heading line and 30 indented lines, each of which ends in 。, so every line
    // is one sentence to the voice.
    QString text;
    for (int chapter = 1; chapter <= 2; ++chapter) {
        text += QStringLiteral("第%1章 开始\n").arg(chapter);
        for (int line = 1; line <= 30; ++line) {
            text += QStringLiteral("　　第%1行。\n").arg(line);
        }
    }
    return text;
}

// The reading page as the window builds it: the view over the bar, a
// "朗读" button and its key, over one speech service shared by the suite.
class ReadAloudControllerTest : public ::testing::Test {
protected:
    // The engine is started and polled once for the whole suite. SetUp then asserts that it did
    // become ready.
    static void SetUpTestSuite()
    {
        Service = std::make_unique<SpeechService>();
        SharedEngine = std::make_unique<TSpeechEngine>();
        SharedEngine->Start();
        WaitFor([] { return SharedEngine->IsReady(); }, kConnectMs);
    }
    static void TearDownTestSuite()
    {
        SharedEngine.reset();
        Service.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(Service->Running()) << Service->Error().toStdString();
        ASSERT_TRUE(SharedEngine->IsReady());
        // Tests may point the process-wide address at a missing socket, so each test sets it back.
        SpeechService::UseAddress(Service->Address());
        auto* layout = new QVBoxLayout(&page);
        view = new TReaderView(&page);
        // A fixed font, pixel size and window size make the number of lines on a page the same on
        // every run.
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(16);
        view->setViewFont(font);
        bar = new TReadingBar(&page);
        button = new QPushButton(QStringLiteral("朗读"), &page);
        layout->addWidget(view);
        layout->addWidget(bar);
        layout->addWidget(button);
        page.addAction(&key);
        page.resize(500, 360);
        page.show();
        view->setText(Book());
        chapters.Scan(view->text(), QString());
        // Chapters() is polled until both headings are found, and the controller is only made
        // after that.
        ASSERT_TRUE(WaitFor([&] { return chapters.Chapters().size() == 2; }));
        controller = MakeController(SharedEngine.get());
        // Fast, and the sentences short: a sentence takes well under a second.
        controller->SetRate(TReadAloudSettings::FastestRate);
    }

    // The controller goes first, while the view, bar and action it was given still exist. An empty
    // handler puts the message box back to its default.
    void TearDown() override
    {
        controller.reset();
        platform::setMessageBoxHandler({});
    }

    std::unique_ptr<TReadAloudController> MakeController(TSpeechEngine* engine)
    {
        // The controller gets the view, chapters, bar, button, action, settings file and engine,
        // with no parent object.
        return std::make_unique<TReadAloudController>(
            TReadAloudController::TParts{view, &chapters, bar, button, &key, dir.filePath(QStringLiteral("Speech.ini")), engine},
            nullptr);
    }

    // Gives the first occurrence, so "第3行" names the third line of chapter one.
    int Position(const QString& what) const { return view->text().indexOf(what); }

    void Press(int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        // Keys go to the widget the view names as its key target, where the controller listens for
        // them.
        QApplication::sendEvent(view->keyTarget(), &press);
    }

    // Positions the voice reached, in order, while the spy lived.
    static QList<int> Reached(const QSignalSpy& spy)
    {
        QList<int> positions;
        for (const QList<QVariant>& signal : spy) {
            positions << signal.at(0).toInt();
        }
        return positions;
    }

    static std::unique_ptr<SpeechService> Service;
    static std::unique_ptr<TSpeechEngine> SharedEngine;
    QTemporaryDir dir;
    QWidget page;
    TReaderView* view = nullptr;
    TReadingBar* bar = nullptr;
    QPushButton* button = nullptr;
    QAction key{QStringLiteral("朗读")};
    TBookChapters chapters;
    std::unique_ptr<TReadAloudController> controller;
};

std::unique_ptr<SpeechService> ReadAloudControllerTest::Service;
std::unique_ptr<TSpeechEngine> ReadAloudControllerTest::SharedEngine;

TEST_F(ReadAloudControllerTest, ReadsOnFromTheCaretMarkingEachSentenceAndTurningThePage)
{
    // The caret two lines above the bottom of the page.
    const int bottom = view->bottomPosition();
    // Puts the caret at the start of a line about two lines above the page's bottom, so reading
    // soon has to turn the page.
    const int start = view->text().lastIndexOf(QStringLiteral("第"), bottom - 12);
    view->setSelStart(start);
    view->setViewFocus();
    ASSERT_FALSE(view->caretRect().isNull());
    QSignalSpy reached(controller.get(), &TReadAloudController::Listening);
    QSignalSpy moved(controller.get(), &TReadAloudController::Moved);

    button->click();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(controller->Current().Start, start);
    // At least one page turn and four sentences have to come before the checks below.
    ASSERT_TRUE(WaitFor([&] { return moved.size() >= 1 && reached.size() >= 4; }, 4 * kSentenceMs));

    // Each sentence once, in the order of the text, one line each.
    const QList<int> positions = Reached(reached);
    for (qsizetype i = 1; i < positions.size(); ++i) {
        // The last line end before each reached position is the first line end after the previous
        // one, so the sentences were read line by line with none skipped or repeated.
        EXPECT_EQ(view->text().lastIndexOf(u'\n', positions[i] - 1), view->text().indexOf(u'\n', positions[i - 1]));
    }
    // The page turned when the voice went past its bottom: the sentence is
    // on screen and the old bottom line is now at the top.
    const TSentence& current = controller->Current();
    EXPECT_GE(current.Start, view->topPosition());
    EXPECT_LE(current.End(), view->bottomPosition());
    EXPECT_GT(view->topPosition(), start - 20);
    const QImage shown = view->viewport()->grab().toImage();
    const QColor mark = TReadAloudController::MarkColor(view->backColor());
    bool marked = false;
    // One column an eighth of the way across is scanned for a pixel in the mark color derived from
    // the view's background.
    for (int y = 0; y < shown.height() && !marked; ++y) {
        marked = shown.pixelColor(shown.width() / 8, y).rgb() == mark.rgb();
    }
    EXPECT_TRUE(marked) << "the sentence is marked on the page";
    button->click();
    EXPECT_FALSE(controller->Reading());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(Reached(reached).last(), -1) << "the place is the page's again";
}

TEST_F(ReadAloudControllerTest, PauseResumeNextPreviousAndStopFromTheBarAndTheKeys)
{
    view->setSelStart(Position(QStringLiteral("第3行")));
    // Three units are selected at 第3行, and reading starts there rather than at the caret.
    view->setSelLength(3); // a selection wins over the caret
    key.trigger();
    ASSERT_TRUE(controller->Reading());
    const int third = Position(QStringLiteral("第3行"));
    EXPECT_EQ(controller->Current().Start, third);

    Press(Qt::Key_Space);
    EXPECT_TRUE(controller->Paused());
    EXPECT_EQ(bar->PauseButton()->text(), QStringLiteral("继续"));
    // The predicate is never true, so this only waits 1.5 s for the voice to move, which it must
    // not do while paused.
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(controller->Current().Start, third) << "paused, the voice stays on its sentence";

    bar->NextButton()->click();
    EXPECT_EQ(controller->Current().Start, Position(QStringLiteral("第4行")));
    EXPECT_TRUE(controller->Paused());
    // Two steps back from the fourth line land on the second.
    bar->PreviousButton()->click();
    bar->PreviousButton()->click();
    EXPECT_EQ(controller->Current().Start, Position(QStringLiteral("第2行")));

    QSignalSpy reached(controller.get(), &TReadAloudController::Listening);
    bar->PauseButton()->click();
    EXPECT_FALSE(controller->Paused());
    EXPECT_EQ(bar->PauseButton()->text(), QStringLiteral("暂停"));
    // Reading resumes at the second line and must go on to the third.
    ASSERT_TRUE(WaitFor([&] { return controller->Current().Start == third; }, kSentenceMs))
        << "resumed from the sentence it stopped on, then on";

    Press(Qt::Key_Escape);
    EXPECT_FALSE(controller->Reading());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ReadAloudControllerTest, ReadsAcrossAChapterUnlessTheTimerSaysTheChapterEnds)
{
    const int heading = Position(QStringLiteral("第2章"));
    const int lastLine = Position(QStringLiteral("第30行"));
    QSignalSpy reached(controller.get(), &TReadAloudController::Listening);
    // With the page's top on chapter one's last line, reading has to cross into chapter two and
    // read its heading.
    view->setTopPosition(lastLine);
    key.trigger();
    ASSERT_TRUE(WaitFor([&] { return controller->Current().Start > heading; }, 3 * kSentenceMs));
    EXPECT_TRUE(Reached(reached).contains(heading)) << "the heading is read as a sentence of its own";
    controller->Stop();

    // The chapters are found again only after the voice began.
    controller->SetTimer(TReadAloudSettings::ChapterEnd);
    view->setTopPosition(Position(QStringLiteral("第29行")));
    chapters.Clear();
    reached.clear();
    QSignalSpy stopped(controller.get(), &TReadAloudController::Stopped);
    key.trigger();
    // The chapters are scanned again only after reading has begun, and the chapter end must still
    // stop the voice before chapter two.
    chapters.Scan(view->text(), QString());
    ASSERT_TRUE(WaitFor([&] { return stopped.size() == 1; }, 3 * kSentenceMs));
    EXPECT_EQ(bar->TimerButton()->text(), QStringLiteral("定时：本章结束"));
    EXPECT_TRUE(Reached(reached).contains(lastLine)) << "the chapter was read to its end";
    for (const int position : Reached(reached)) {
        EXPECT_LT(position, heading) << "nothing of the next chapter was read";
    }
}

TEST_F(ReadAloudControllerTest, TheSleepTimerStopsAtTheEndOfASentence)
{
    // A short minute length lets the one-minute timer run out within the 20 s wait.
    controller->SetMinuteLength(400);
    controller->SetTimer(1);
    QSignalSpy stopped(controller.get(), &TReadAloudController::Stopped);
    key.trigger();
    // The timer button's text is set as soon as reading starts.
    EXPECT_EQ(bar->TimerButton()->text(), QStringLiteral("定时：还剩 1 分钟"));
    ASSERT_TRUE(WaitFor([&] { return stopped.size() == 1; }, 2 * kSentenceMs));
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ReadAloudControllerTest, TheVoiceGoesOnWhenTheReaderScrollsAwayAndOneClickBringsItBack)
{
    key.trigger();
    ASSERT_TRUE(WaitFor([&] { return controller->Current().Start > 0; }, kSentenceMs));
    // The top of the view moves to chapter two while the voice is still reading chapter one.
    view->setTopPosition(Position(QStringLiteral("第2章")));
    const int away = view->topPosition();
    const int before = controller->Current().Start;
    ASSERT_TRUE(WaitFor([&] { return controller->Current().Start > before; }, kSentenceMs));
    EXPECT_EQ(view->topPosition(), away) << "the page stays where the reader took it";
    EXPECT_TRUE(bar->BackButton()->isVisible());

    bar->BackButton()->click();
    EXPECT_FALSE(bar->BackButton()->isVisible());
    // The back button brings the current sentence wholly onto the page.
    EXPECT_LE(view->topPosition(), controller->Current().Start);
    EXPECT_GE(view->bottomPosition(), controller->Current().End());
}

TEST_F(ReadAloudControllerTest, SpeedVoiceAndTimerComeBackInTheNextSession)
{
    const QString voice = SharedEngine->Voices().last();
    // Moving the slider sets the rate through the bar, while the voice and the timer are set on
    // the controller.
    bar->RateSlider()->setValue(-4);
    controller->SetVoice(voice);
    controller->SetTimer(30);
    // Destroying the controller ends the session, and the new one reads its settings back from the
    // same Speech.ini.
    controller.reset();

    controller = MakeController(SharedEngine.get());
    EXPECT_EQ(controller->Settings().Rate, -4);
    EXPECT_EQ(controller->Settings().Voice, voice);
    EXPECT_EQ(controller->Settings().Timer, 30);
    EXPECT_EQ(bar->RateSlider()->value(), -4);
    EXPECT_EQ(bar->TimerButton()->text(), QStringLiteral("定时：30 分钟"));
    key.trigger();
    // The stored voice is picked in the bar's box and handed to the engine once reading starts.
    EXPECT_EQ(bar->VoiceBox()->currentText(), voice);
    EXPECT_EQ(SharedEngine->Voice(), voice);
}

TEST_F(ReadAloudControllerTest, WithoutAServiceTheReaderIsToldWhatToInstallAndNothingElseChanges)
{
    QTemporaryDir nowhere;
    // Points the address at a socket that nobody listens on.
    SpeechService::UseAddress("unix_socket:" + QFile::encodeName(nowhere.filePath(QStringLiteral("none.sock"))));
    QStringList told;
    // The handler records each message and answers Ok, so no dialog opens during the test.
    platform::setMessageBoxHandler([&](const platform::BoxRequest& request) {
        told << request.text;
        return platform::BoxResult::Ok;
    });
    // No engine is handed in, so the controller does not use the shared engine that is ready.
    controller = MakeController(nullptr);
    view->setTopPosition(Position(QStringLiteral("第5行")));
    const int top = view->topPosition();

    key.trigger();
    EXPECT_TRUE(bar->isVisible());
    // While connecting, the bar is shown with this status. After the failure it is hidden, reading
    // is off and the page has not moved.
    EXPECT_EQ(bar->StatusLabel()->text(), QStringLiteral("正在连接语音服务…"));
    ASSERT_TRUE(WaitFor([&] { return !told.isEmpty(); }, kConnectMs));
    EXPECT_TRUE(told.first().contains(QStringLiteral("sudo apt install speech-dispatcher")));
    EXPECT_FALSE(controller->Reading());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(view->topPosition(), top);
}

} // namespace
