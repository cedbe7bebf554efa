#pragma once

#include <QStringList>
#include <QWidget>

class QActionGroup;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

// The small bar under the text while the book is read aloud. Its buttons
// never take the focus, so the keys stay with the text.
class TReadingBar : public QWidget {
    Q_OBJECT
public:
    explicit TReadingBar(QWidget* parent = nullptr);

    void SetPaused(bool paused);
    void SetConnecting(bool connecting);
    // The voice combo's list and choice; the signal is not raised.
    void SetVoices(const QStringList& voices, const QString& current);
    void SetRate(int rate);
    // Minutes, or one of TReadAloudSettings' timer choices.
    void SetTimer(int timer);
    // Minutes left on a running timer; negative hides them.
    void SetMinutesLeft(int minutes);
    // The voice is on a sentence the reader scrolled away from.
    void SetAway(bool away);

    QToolButton* PauseButton() const { return FPause; }
    QToolButton* StopButton() const { return FStop; }
    QToolButton* PreviousButton() const { return FPrevious; }
    QToolButton* NextButton() const { return FNext; }
    QToolButton* BackButton() const { return FBack; }
    QToolButton* TimerButton() const { return FTimer; }
    QSlider* RateSlider() const { return FRate; }
    QComboBox* VoiceBox() const { return FVoice; }
    QLabel* StatusLabel() const { return FStatus; }

    // The timer's choices in the order of its menu, in minutes.
    static const QList<int>& TimerChoices();
    static QString TimerText(int timer);

signals:
    void PauseClicked();
    void StopClicked();
    void PreviousClicked();
    void NextClicked();
    void BackClicked();
    void RateChosen(int rate);
    void VoiceChosen(const QString& voice);
    void TimerChosen(int timer);

private:
    QToolButton* AddButton(const QString& text, const QString& tip);
    void BuildTimerMenu();
    void ShowTimer();

    QToolButton* FPause;
    QToolButton* FStop;
    QToolButton* FPrevious;
    QToolButton* FNext;
    QToolButton* FBack;
    QToolButton* FTimer;
    QSlider* FRate;
    QComboBox* FVoice;
    QLabel* FStatus;
    QActionGroup* FTimerGroup = nullptr;
    int FTimerChoice = 0;
    int FMinutesLeft = -1;
};
