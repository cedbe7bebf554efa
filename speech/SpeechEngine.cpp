/*
 * Runs a TSpeechWorker on a thread of its own, posting every request to it and passing its signals
 * on as the engine's own. The state goes from Off to Starting to Ready or Failed, and decides
 * which requests reach the worker. Two single-shot timers bound the wait for connecting and for
 * the start of each utterance, and either one firing fails with NoAnswer. A failure or a restart
 * abandons the worker thread through LetWorkerGo instead of waiting for it. Utterances are
 * numbered from a counter, and FAwaited holds the one whose start is still expected.
 */
#include "speech/SpeechEngine.h"

#include <QThread>
#include <QTimer>

#include "speech/SpeechWorker.h"

namespace {

// Long enough for a worker that is only slow to end after it was told to.
constexpr unsigned long kShutdownWaitMs = 2000;

} // namespace

TSpeechEngine::TSpeechEngine(QObject* parent)
    : QObject(parent)
    , FConnectTimer(new QTimer(this))
    , FAnswerTimer(new QTimer(this))
{
    FConnectTimer->setSingleShot(true);
    FConnectTimer->setInterval(ConnectLimitMs);
    connect(FConnectTimer, &QTimer::timeout, this, [this] { Fail(TProblem::NoAnswer); });
    FAnswerTimer->setSingleShot(true);
    FAnswerTimer->setInterval(AnswerLimitMs);
    connect(FAnswerTimer, &QTimer::timeout, this, [this] { Fail(TProblem::NoAnswer); });
}

TSpeechEngine::~TSpeechEngine()
{
    if (!FThread) {
        return;
    }
    // The thread gets at most kShutdownWaitMs, 2000 ms, to end; if it does, it is deleted here.
    QMetaObject::invokeMethod(FWorker, &TSpeechWorker::Shutdown, Qt::QueuedConnection);
    FThread->quit();
    if (FThread->wait(kShutdownWaitMs)) {
        delete FThread;
    } else {
        // Still inside the service's library, which has no way to be
        // interrupted; the thread ends when the service answers or the
        // program does.
        LetWorkerGo();
    }
}

void TSpeechEngine::SetTimeLimits(int connectMs, int answerMs)
{
    FConnectTimer->setInterval(connectMs);
    FAnswerTimer->setInterval(answerMs);
}

void TSpeechEngine::Start()
{
    // Only Off or Failed leads to a new connection; calls while starting or ready do nothing.
    if (FState == TState::Starting || FState == TState::Ready) {
        return;
    }
    // A worker left from a failed attempt is abandoned before the new one is made.
    LetWorkerGo();
    FState = TState::Starting;
    FThread = new QThread;
    FThread->setObjectName(QStringLiteral("speech"));
    FWorker = new TSpeechWorker;
    FWorker->moveToThread(FThread);
    // A thread left to end by itself takes its worker along; one ended here
    // is deleted at once, which withdraws its own deletion.
    connect(FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    // These connections are what free a thread and worker that LetWorkerGo has dropped.
    connect(FThread, &QThread::finished, FThread, &QObject::deleteLater);
    connect(FWorker, &TSpeechWorker::Connected, this, &TSpeechEngine::Connected);
    connect(FWorker, &TSpeechWorker::NoService, this, [this] { Fail(TProblem::NoService); });
    connect(FWorker, &TSpeechWorker::NoVoice, this, [this] { Fail(TProblem::NoVoice); });
    connect(FWorker, &TSpeechWorker::Started, this, &TSpeechEngine::UtteranceStarted);
    connect(FWorker, &TSpeechWorker::Finished, this, &TSpeechEngine::Finished);
    FThread->start();
    // Connect runs on the speech thread, and the connect limit counts from when it is posted.
    QMetaObject::invokeMethod(FWorker, &TSpeechWorker::Connect, Qt::QueuedConnection);
    FConnectTimer->start();
}

void TSpeechEngine::SetVoice(const QString& name)
{
    FWantedVoice = name;
    // With voices "A" and "B", asking for "C" uses "A"; before any voices are known, value(0)
    // gives an empty name. FWantedVoice keeps the request so Connected can apply it again.
    FVoice = FVoices.contains(name) ? name : FVoices.value(0);
    if (IsReady()) {
        // FWorker as the context runs the lambda on the speech thread; the voice is captured by
        // value.
        QMetaObject::invokeMethod(FWorker, [worker = FWorker, voice = FVoice] { worker->SetVoice(voice); });
    }
}

void TSpeechEngine::SetRate(double rate)
{
    // The rate is kept even while not ready, so Connected can apply it.
    FRate = rate;
    if (IsReady()) {
        QMetaObject::invokeMethod(FWorker, [worker = FWorker, rate] { worker->SetRate(rate); });
    }
}

int TSpeechEngine::Say(const QString& text)
{
    if (!IsReady()) {
        return 0;
    }
    // Numbers start at 1, so 0 can mean both "not said" and "nothing awaited".
    const int utterance = ++FLastUtterance;
    FAwaited = utterance;
    // Each Say restarts the answer limit, so only the latest utterance is timed.
    FAnswerTimer->start();
    QMetaObject::invokeMethod(FWorker, [worker = FWorker, utterance, text] { worker->Say(utterance, text); });
    return utterance;
}

void TSpeechEngine::Stop()
{
    // With FAwaited at 0, a late Started for a cut-off utterance cannot match it.
    FAwaited = 0;
    FAnswerTimer->stop();
    if (IsReady()) {
        QMetaObject::invokeMethod(FWorker, &TSpeechWorker::Stop, Qt::QueuedConnection);
    }
}

QString TSpeechEngine::ProblemText(TProblem problem)
{
    switch (problem) {
    case TProblem::NoService:
        return QStringLiteral("没有找到语音服务，无法朗读。\n请安装 speech-dispatcher 和中文语音 espeak-ng：\n"
                              "sudo apt install speech-dispatcher speech-dispatcher-espeak-ng espeak-ng "
                              "qt6-speech-speechd-plugin");
    case TProblem::NoVoice:
        return QStringLiteral("语音服务中没有能读中文的语音，无法朗读。\n请安装 espeak-ng 的普通话语音：\n"
                              "sudo apt install speech-dispatcher-espeak-ng espeak-ng");
    case TProblem::NoAnswer:
        break;
    }
    return QStringLiteral("语音服务没有回应，朗读已停止。\n请确认 speech-dispatcher 在运行，"
                          "或重新安装：sudo apt install --reinstall speech-dispatcher speech-dispatcher-espeak-ng");
}

void TSpeechEngine::Connected(const QStringList& voices)
{
    FConnectTimer->stop();
    FState = TState::Ready;
    FVoices = voices;
    // The state is Ready by now, so SetVoice and SetRate forward the kept choices to the worker.
    SetVoice(FWantedVoice);
    SetRate(FRate);
    emit Ready();
}

void TSpeechEngine::Fail(TProblem problem)
{
    // Only the first failure of an attempt counts; later timeouts or worker signals are ignored
    // until Start is called again.
    if (FState == TState::Failed) {
        return;
    }
    FConnectTimer->stop();
    FAnswerTimer->stop();
    FAwaited = 0;
    FState = TState::Failed;
    FVoices.clear();
    // The abandoned worker is cut off, so none of its later signals reach this engine.
    LetWorkerGo();
    emit Failed(problem);
}

void TSpeechEngine::UtteranceStarted(int utterance)
{
    // Every start is passed on, but only the awaited utterance stops the answer timer.
    if (utterance == FAwaited) {
        FAwaited = 0;
        FAnswerTimer->stop();
    }
    emit Started(utterance);
}

void TSpeechEngine::LetWorkerGo()
{
    if (!FThread) {
        return;
    }
    // Only the worker's links to this engine go; its finished-to-deleteLater links stay, so the
    // thread and worker delete themselves when the thread ends.
    FWorker->disconnect(this);
    QMetaObject::invokeMethod(FWorker, &TSpeechWorker::Shutdown, Qt::QueuedConnection);
    FThread->quit();
    // With the pointers cleared, the destructor and Start see no thread left to handle.
    FThread = nullptr;
    FWorker = nullptr;
}
