/*
 * Tests TSpeechEngine against a SpeechService helper. The fixture starts one service for its suite
 * and points each test's engine at its address. An engine is set up with a voice and rate, then
 * started and polled until ready, and Say then returns an id that shows up in the Started and
 * Finished signals. The fixture tests check the order of those signals, the recorded sound and
 * texts that are cut off. The problem tests point the engine at a missing socket, a voiceless
 * service or a server that never answers, and expect the matching TProblem.
 */
#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "speech/SpeechEngine.h"
#include "tests/support/SpeechService.h"
#include "tests/support/WaitFor.h"

namespace {

// Time limits in milliseconds for connecting to the service and for speaking one short text.
constexpr int kConnectMs = 20000;
constexpr int kSentenceMs = 10000;

class SpeechEngineTest : public ::testing::Test {
protected:
    // The service is shared by every test of the fixture and destroyed after the last one.
    static void SetUpTestSuite() { Service = std::make_unique<SpeechService>(); }
    static void TearDownTestSuite() { Service.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(Service->Running()) << Service->Error().toStdString();
        // UseAddress is a process-wide setting and the problem tests point it elsewhere, so each
        // fixture test sets it back.
        SpeechService::UseAddress(Service->Address());
    }

    // An engine talking to the test's service at its fastest pace, with the
    // voice asked for before it knew its voices.
    static std::unique_ptr<TSpeechEngine> ReadyEngine(const QString& voice = QString())
    {
        auto engine = std::make_unique<TSpeechEngine>();
        // The voice and rate are set before Start, while the engine does not yet know its voices.
        engine->SetVoice(voice);
        engine->SetRate(1.0);
        engine->Start();
        EXPECT_TRUE(WaitFor([&] { return engine->IsReady(); }, kConnectMs));
        return engine;
    }

    static std::unique_ptr<SpeechService> Service;
};

std::unique_ptr<SpeechService> SpeechEngineTest::Service;

TEST_F(SpeechEngineTest, SpeaksEachTextInTurnWithAMandarinVoiceAndRealSound)
{
    const auto engine = ReadyEngine();
    ASSERT_FALSE(engine->Voices().isEmpty());
    EXPECT_TRUE(engine->Voice().contains(QStringLiteral("Mandarin"))) << engine->Voice().toStdString();
    for (const QString& voice : engine->Voices()) {
        EXPECT_FALSE(voice.contains(u'+')) << "variants stay out of the list: " << voice.toStdString();
    }

    QStringList events;
    // The logging handler is connected before the chaining one, so each "end" is recorded before
    // the next Say can give a "start".
    QObject::connect(engine.get(), &TSpeechEngine::Started, [&](int id) { events << QStringLiteral("start %1").arg(id); });
    QObject::connect(engine.get(), &TSpeechEngine::Finished, [&](int id) { events << QStringLiteral("end %1").arg(id); });
    const QStringList texts = {QStringLiteral("第一句。"), QStringLiteral("第二句！"), QStringLiteral("第三句？")};
    int next = 0;
    // Each Finished says the next text, so the three are spoken one after another and get
    // consecutive ids.
    QObject::connect(engine.get(), &TSpeechEngine::Finished, [&](int) {
        if (next < texts.size()) {
            engine->Say(texts[next++]);
        }
    });
    Service->StartRecording();
    const int first = engine->Say(texts[next++]);
    // Six events are a start and an end for each of the three texts.
    ASSERT_TRUE(WaitFor([&] { return events.size() == 6; }, 3 * kSentenceMs)) << events.join(u',').toStdString();
    const QByteArray sound = Service->StopRecording();

    EXPECT_EQ(events, (QStringList{QStringLiteral("start %1").arg(first), QStringLiteral("end %1").arg(first),
                                   QStringLiteral("start %1").arg(first + 1), QStringLiteral("end %1").arg(first + 1),
                                   QStringLiteral("start %1").arg(first + 2), QStringLiteral("end %1").arg(first + 2)}));
    // Taking 16000 × 2 bytes as one second of sound, as the message does, this asks for at least
    // half of it.
    EXPECT_GT(sound.size(), 16000 * 2 / 2) << "half a second at least";
    EXPECT_GT(PeakOf(sound), 2000) << "the sink heard a voice, not silence";
}

TEST_F(SpeechEngineTest, ACutOffTextNeverFinishesAndTheNextOneIsSpoken)
{
    const QString pinyin = QStringLiteral("Chinese (Mandarin, latin as Pinyin)");
    const auto engine = ReadyEngine(pinyin);
    EXPECT_EQ(engine->Voice(), pinyin) << "a voice chosen in an earlier session";
    const QString longText = QStringLiteral("这是一个很长的句子，说到一半就会被停下来，后面的部分不会再读出来，读者按下了停止。");
    // Stopped, then another text; and a text said over the one being said.
    for (const bool stopFirst : {true, false}) {
        QSignalSpy started(engine.get(), &TSpeechEngine::Started);
        QSignalSpy finished(engine.get(), &TSpeechEngine::Finished);
        const int cut = engine->Say(longText);
        ASSERT_TRUE(WaitFor([&] { return started.size() == 1; }, kSentenceMs));
        if (stopFirst) {
            engine->Stop();
        }
        const int next = engine->Say(QStringLiteral("下一句。"));
        ASSERT_TRUE(WaitFor([&] { return finished.size() == 1; }, kSentenceMs)) << stopFirst;
        EXPECT_EQ(finished.at(0).at(0).toInt(), next);
        EXPECT_EQ(started.size(), 2);
        // The predicate is never true, so this only waits 300 ms for a late Finished of the
        // cut-off text.
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(finished.size(), 1) << "the text cut off never finishes";
        EXPECT_NE(next, cut);
    }
}

TEST(SpeechEngineProblemTest, AMissingServiceIsToldQuickly)
{
    QTemporaryDir dir;
    // A socket path in a fresh temporary directory, where nothing listens.
    SpeechService::UseAddress("unix_socket:" + QFile::encodeName(dir.filePath(QStringLiteral("none.sock"))));
    TSpeechEngine engine;
    QSignalSpy failed(&engine, &TSpeechEngine::Failed);
    engine.Start();
    // Start returns at once and leaves the engine starting, and the failure arrives later as a
    // signal.
    EXPECT_TRUE(engine.IsStarting());
    ASSERT_TRUE(WaitFor([&] { return failed.size() == 1; }, 10000));
    EXPECT_EQ(failed.at(0).at(0).value<TSpeechEngine::TProblem>(), TSpeechEngine::TProblem::NoService);
    EXPECT_FALSE(engine.IsReady());
    // Say gives 0 instead of an id when the engine is not ready.
    EXPECT_EQ(engine.Say(QStringLiteral("没有服务。")), 0);
    EXPECT_TRUE(TSpeechEngine::ProblemText(TSpeechEngine::TProblem::NoService).contains(QStringLiteral("speech-dispatcher")));
}

TEST(SpeechEngineProblemTest, AServiceWithoutAVoiceAsksForOne)
{
    // Passing false gives a service that runs without a voice.
    const SpeechService voiceless(false);
    ASSERT_TRUE(voiceless.Running()) << voiceless.Error().toStdString();
    TSpeechEngine engine;
    QSignalSpy failed(&engine, &TSpeechEngine::Failed);
    engine.Start();
    ASSERT_TRUE(WaitFor([&] { return failed.size() == 1; }, kConnectMs));
    EXPECT_EQ(failed.at(0).at(0).value<TSpeechEngine::TProblem>(), TSpeechEngine::TProblem::NoVoice);
    EXPECT_TRUE(TSpeechEngine::ProblemText(TSpeechEngine::TProblem::NoVoice).contains(QStringLiteral("espeak-ng")));
}

TEST(SpeechEngineProblemTest, AServiceThatNeverAnswersIsToldWithoutHoldingTheCaller)
{
    QTemporaryDir dir;
    QLocalServer silent;
    // The server accepts connections but never reads or answers.
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent.sock"))));
    SpeechService::UseAddress("unix_socket:" + QFile::encodeName(silent.fullServerName()));
    QElapsedTimer clock;
    clock.start();
    {
        TSpeechEngine engine;
        // Both limits are set to 1500 ms, so NoAnswer is reported well inside the 10 s wait.
        engine.SetTimeLimits(1500, 1500);
        QSignalSpy failed(&engine, &TSpeechEngine::Failed);
        engine.Start();
        EXPECT_LT(clock.elapsed(), 500) << "starting only posts a request";
        ASSERT_TRUE(WaitFor([&] { return failed.size() == 1; }, 10000));
        EXPECT_EQ(failed.at(0).at(0).value<TSpeechEngine::TProblem>(), TSpeechEngine::TProblem::NoAnswer);
    }
    // The worker still waits inside the service's library; closing the
    // service lets it end, and the event loop deletes it.
    silent.close();
    // The predicate is never true, so this only runs the event loop for half a second.
    WaitFor([] { return false; }, 500);
}

} // namespace
