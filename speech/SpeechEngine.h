#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QThread;
class QTimer;
class TSpeechWorker;

// The desktop's speech service, driven from a thread of its own. Connecting
// lists every voice the service has, which takes seconds, and a service that
// hangs would hold whatever thread asked it; so the window only ever posts
// requests here and hears back through signals, and a time limit turns
// silence into a problem the reader is told about.
class TSpeechEngine : public QObject {
    Q_OBJECT
public:
    enum class TProblem { NoService, NoVoice, NoAnswer };
    Q_ENUM(TProblem)

    // How long the service may take to come up, and to begin a sentence.
    static constexpr int ConnectLimitMs = 20000;
    static constexpr int AnswerLimitMs = 6000;

    explicit TSpeechEngine(QObject* parent = nullptr);
    ~TSpeechEngine() override;

    // Shorter limits, for a check that should not wait for a hung service.
    void SetTimeLimits(int connectMs, int answerMs);

    // Connects in the background; Ready or Failed follows. After a failure
    // it tries anew, so a service installed meanwhile is found.
    void Start();
    bool IsReady() const { return FState == TState::Ready; }
    bool IsStarting() const { return FState == TState::Starting; }

    // The voices that read Chinese, best first, and the one in use.
    const QStringList& Voices() const { return FVoices; }
    const QString& Voice() const { return FVoice; }
    // An unknown name, a voice since removed, keeps the first voice.
    void SetVoice(const QString& name);
    // From -1 (slowest) to 1, 0 being the service's own pace.
    void SetRate(double rate);

    // Speaks `text`, cutting off whatever was being spoken. Started and
    // Finished carry the number returned; a sentence cut off by Stop or
    // by the next Say never finishes.
    int Say(const QString& text);
    void Stop();

    // What the reader is told, with what to install.
    static QString ProblemText(TProblem problem);

signals:
    void Ready();
    void Failed(TSpeechEngine::TProblem problem);
    void Started(int utterance);
    void Finished(int utterance);

private:
    enum class TState { Off, Starting, Ready, Failed };

    void Connected(const QStringList& voices);
    void Fail(TProblem problem);
    void UtteranceStarted(int utterance);
    // A worker stuck in the service is left to end by itself.
    void LetWorkerGo();

    TState FState = TState::Off;
    QThread* FThread = nullptr;
    TSpeechWorker* FWorker = nullptr;
    QTimer* FConnectTimer;
    QTimer* FAnswerTimer;
    QStringList FVoices;
    QString FVoice;
    // As asked for, perhaps before the voices were known.
    QString FWantedVoice;
    double FRate = 0;
    int FLastUtterance = 0;
    int FAwaited = 0; // said, not yet begun
};
