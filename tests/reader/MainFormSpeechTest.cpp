/*
 * Reads a book aloud through a running speech service and checks how the voice gets along with the
 * rest of the window. Starting the voice turns auto-scroll off. A reopened window comes back to
 * the sentence being read and resumes there. The shelf, another encoding, choosing auto-scroll and
 * opening another book each stop the voice. The fixture's ReadAloud presses the button and asserts
 * that reading began and its bar shows.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "reader/MainFormFM.h"
#include "speech/widgets/ReadAloudController.h"
#include "speech/widgets/ReadingBar.h"
#include "tests/reader/MainFormFixture.h"
#include "tests/support/SpeechService.h"

namespace {

// The first wait allows both, since the service may still be connecting before the voice gets past
// the start.
constexpr int kConnectMs = 20000;
constexpr int kSentenceMs = 15000;

class MainFormSpeechTest : public MainFormTest {
protected:
    TReadAloudController* Speech() const { return form->Speech(); }
    bool Reading() const { return Speech()->Reading(); }

    void ReadAloud()
    {
        ui().btnReadAloud->click();
        ASSERT_TRUE(Reading());
        ASSERT_TRUE(ui().barReadAloud->isVisible());
    }

    SpeechService service;
};

TEST_F(MainFormSpeechTest, TheVoiceSilencesAutoScrollCarriesThePlaceAndEndsWithTheBook)
{
    ASSERT_TRUE(service.Running()) << service.Error().toStdString();
    const QString text = Chapter(300);
    const QString path = WriteGbk("书.txt", text);
    form->OpenFile(path);
    // A user's choice emits activated, which is what the form acts on. setCurrentIndex alone does
    // not emit it; it only makes the box show the choice.
    emit ui().cbbAutoDisplay->activated(1);
    ui().cbbAutoDisplay->setCurrentIndex(1);
    view()->setTopPosition(text.indexOf(QStringLiteral("第100行")));
    const int start = view()->topPosition();
    Speech()->SetRate(TReadAloudSettings::FastestRate);

    ReadAloud();
    EXPECT_EQ(ui().cbbAutoDisplay->currentIndex(), 0) << "auto-scroll gives way to the voice";
    // More than 20 past the start means the voice has moved on. The place carried over is then one
    // it reached, not just the one it began from.
    ASSERT_TRUE(WaitFor([&] { return Speech()->Current().Start > start + 20; }, kConnectMs + kSentenceMs));
    const int sentence = Speech()->Current().Start;

    // Closed while it reads, the window comes back to the sentence, and
    // reads on from it.
    form.reset();
    form = std::make_unique<TMainForm>();
    form->show();
    form->OpenAtStart(QString());
    ASSERT_EQ(form->ShownFileName(), path);
    EXPECT_EQ(view()->selStart(), sentence);
    EXPECT_LE(view()->topPosition(), sentence);
    ASSERT_TRUE(WaitFor([&] { return Speech()->Engine()->IsReady(); }, kConnectMs))
        << "a reader who listened before finds the service awake";
    ReadAloud();
    EXPECT_EQ(Speech()->Current().Start, sentence);

    ui().btnShelf->click();
    EXPECT_FALSE(Reading()) << "the shelf silences the voice";
    ui().btnShelf->click();
    ReadAloud();
    ui().mmUTF8CharSet->trigger();
    EXPECT_FALSE(Reading()) << "the book read anew in another encoding";
    EXPECT_FALSE(ui().barReadAloud->isVisible());
    ReadAloud();
    emit ui().cbbAutoDisplay->activated(1);
    EXPECT_FALSE(Reading()) << "auto-scroll chosen while the voice reads";
    emit ui().cbbAutoDisplay->activated(0);
    ReadAloud();
    form->OpenFile(WriteGbk("另一本.txt", Chapter(10)));
    EXPECT_FALSE(Reading()) << "another book";
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
