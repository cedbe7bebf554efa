/*
 * Tests the controller that ties a window, a text edit, a real library and reading statistics
 * together. The fixture hands it lambdas for the shown path, the position, the book length, the
 * voice and the current time. It stops the controller's timer and calls `Look` once per simulated
 * second, so the tests decide when time passes and when keys are pressed. `Written` reads the
 * total milliseconds the library has stored.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "library/Library.h"
#include "library/Sqlite.h"
#include "library/widgets/ReadingTimeController.h"
#include "tests/support/TempAppDir.h"

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

} // namespace

// A window with a text in it, a book in a real library, and a clock the
// test turns; the controller's own timer is left aside and its tick called
// as the clock passes.
class ReadingTimeControllerTest : public ::testing::Test {
protected:
    // The window must really be active before counting starts. The timer is stopped so that only
    // `Pass` advances the controller. The first `Look` runs with no book shown.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(text);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        book = app.write("书.txt", QStringLiteral("第一章\n正文").toUtf8());
        TBookPlace place;
        place.FileName = book;
        ASSERT_TRUE(library.Record(place));
        controller.Timer()->stop();
        controller.Look();
    }

    // Time passes at the window, the reader pressing a key each `keyEvery`.
    void Pass(qint64 millis, qint64 keyEvery = 0)
    {
        // Steps run from one second up to `millis` inclusive. A PageDown key goes to the text each
        // time the elapsed time is a multiple of `keyEvery`.
        for (qint64 passed = kSecond; passed <= millis; passed += kSecond) {
            now += kSecond;
            if (keyEvery > 0 && passed % keyEvery == 0) {
                QTest::keyClick(text, Qt::Key_PageDown);
            }
            controller.Look();
        }
    }

    qint64 Written() { return controller.Stats().SumOfAll().Millis; }

    TempAppDir app;
    TLibrary library{app.file("Library.db")};
    QWidget window;
    QPlainTextEdit* text = new QPlainTextEdit(&window);
    QString book;
    QString shown;
    int position = 0;
    bool voice = false;
    qint64 now = QDateTime(QDate(2026, 12, 9), QTime(21, 0)).toMSecsSinceEpoch();
    // The fixed length of 120000 is what the controller stores as the book's length.
    TReadingTimeController controller{{&window, text, &library, [this] { return shown; }, [this] { return position; },
                                       [] { return 120000; }, [this] { return voice; }, [this] { return now; }},
                                      nullptr};
};

TEST_F(ReadingTimeControllerTest, KeysOnTheTextCountAndTheMinutesReachTheLibrary)
{
    shown = book;
    controller.Look();
    EXPECT_EQ(controller.Stats().Book(*library.BookId(book))->Length, 120000);
    Pass(59 * kSecond, 20 * kSecond);
    EXPECT_EQ(Written(), 0) << "written once a minute, not every second";
    Pass(5 * kMinute, 20 * kSecond);
    // 59 + 300 = 359 seconds have passed, and only the five whole minutes are written.
    EXPECT_EQ(Written(), 5 * kMinute) << "up to the last full minute";

    // Left alone: two minutes of grace, then nothing more.
    Pass(30 * kMinute);
    // The last key falls at 359 s. The two minutes of grace after it make 5 min 59 s + 2 min in
    // all.
    EXPECT_EQ(Written(), 5 * kMinute + 59 * kSecond + 2 * kMinute);
}

TEST_F(ReadingTimeControllerTest, PageMovesCountTheirCharactersAndAnInactiveWindowCountsOnlyTheVoice)
{
    shown = book;
    controller.Look();
    for (int page = 1; page <= 10; ++page) {
        // Ten moves of 800 characters each, thirty seconds apart, add up to the 8000 checked
        // below.
        position = page * 800;
        Pass(30 * kSecond);
    }
    controller.Write();
    EXPECT_EQ(controller.Stats().SumOfAll().Chars, 8000);
    const qint64 read = Written();

    // Hiding the window takes away its focus, so only the voice can count.
    window.hide(); // the reader went elsewhere
    QApplication::processEvents();
    ASSERT_FALSE(window.isActiveWindow());
    Pass(5 * kMinute);
    controller.Write();
    EXPECT_EQ(Written(), read);
    voice = true;
    Pass(10 * kMinute);
    controller.Write();
    EXPECT_EQ(Written(), read + 10 * kMinute - kSecond);
}

TEST_F(ReadingTimeControllerTest, ALibraryThatCannotBeWrittenLosesNothingOnceItCanAgain)
{
    shown = book;
    controller.Look();
    {
        // Holding the write lock from another connection makes each write during these 90 seconds
        // fail.
        sqlite::TDatabase other(library.FileName());
        other.Exec("BEGIN IMMEDIATE");
        Pass(90 * kSecond, 10 * kSecond);
        EXPECT_EQ(Written(), 0);
        other.Exec("ROLLBACK");
    }
    Pass(kMinute, 10 * kSecond);
    // By now 150 seconds have passed. Two whole minutes are written, including the one whose write
    // failed.
    EXPECT_EQ(Written(), 2 * kMinute) << "the minute that failed went with the next";
}
