#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "speech/ReadAloudSettings.h"
#include "speech/Sentences.h"
#include "speech/SpeechEngine.h"

class QAbstractButton;
class QAction;
class QTimer;
class TBookChapters;
class TReadingBar;
class TTextView;

// Reads the book on show aloud, sentence by sentence: the sentence being
// read is marked and kept in view, the reading bar steers the voice, and a
// sleep timer ends it. The window only connects it to the rest.
class TReadAloudController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        TTextView* View = nullptr;
        TBookChapters* Chapters = nullptr;
        TReadingBar* Bar = nullptr;
        QAbstractButton* Button = nullptr; // "朗读"
        QAction* Action = nullptr;         // its key
        QString SettingsFile;
        // A shared engine, as the tests use; else the controller has one.
        TSpeechEngine* Engine = nullptr;
    };

    TReadAloudController(const TParts& parts, QObject* parent);
    ~TReadAloudController() override;

    bool Reading() const { return FState != TState::Idle; }
    bool Paused() const { return FState == TState::Paused; }
    // The sentence read now, or last, while reading.
    const TSentence& Current() const { return FCurrent; }
    const TReadAloudSettings& Settings() const { return FSettings; }
    TSpeechEngine* Engine() const { return FEngine; }
    // Milliseconds in a timer's minute; the tests make it short.
    void SetMinuteLength(int ms);

    // From the selection, else the caret when it is on screen, else the
    // top line; the same again stops.
    void Toggle();
    void Start();
    void Stop();
    void PauseOrResume();
    void Previous();
    void Next();
    // Shows the sentence being read again, and follows it from then on.
    void Back();
    void SetTimer(int timer);
    void SetRate(int rate);
    void SetVoice(const QString& voice);

    // The mark's colour: the reader's background turned towards amber, so
    // it suits light and dark themes alike.
    static QColor MarkColor(const QColor& background);

signals:
    // The voice began reading; auto-scroll gives way.
    void Started();
    void Stopped();
    // The sentence the voice is at, the place to come back to; -1 once it
    // stopped.
    void Listening(int position);
    // The page moved to follow the voice.
    void Moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TState { Idle, Connecting, Speaking, Paused };

    int StartPosition() const;
    void EngineReady();
    void EngineFailed(TSpeechEngine::TProblem problem);
    void Finished(int utterance);
    void Speak();
    void MoveTo(const TSentence& sentence);
    void Follow();
    // Wholly on screen, or partly.
    bool Shown(const TSentence& sentence) const;
    bool InSight(const TSentence& sentence) const;
    void CheckAway();
    bool TimeToStop(const TSentence& next) const;
    void StartTimer();
    void ShowMinutesLeft();
    void SaveSettings();
    bool HandleKey(QEvent* event);

    TParts FParts;
    TSpeechEngine* FEngine;
    TReadAloudSettings FSettings;
    TState FState = TState::Idle;
    std::optional<TSentences> FSentences;
    TSentence FCurrent;
    TSentence FMarked;
    int FUtterance = 0;
    bool FFollowing = true;
    // The sleep timer: minutes counted from when it was set or reading began.
    QTimer* FSleepTimer;
    QTimer* FAwayCheck;
    QElapsedTimer FSleepClock;
    int FMinuteMs = 60000;
    bool FStopAfterSentence = false;
};
