/*
 * Builds the reading bar as one row of tool buttons, a pace slider, a voice list, a timer button
 * with a drop-down menu and a status label. Clicks and choices are passed on as the bar's own
 * signals. The setters only change what is shown, and the rate and voice setters block their
 * widget's signals so the controller's updates are not sent back to it. The timer button's text
 * comes from two fields, the timer choice and the minutes left, which SetTimer and SetMinutesLeft
 * keep and ShowTimer turns into words.
 */
#include "speech/widgets/ReadingBar.h"

#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "speech/ReadAloudSettings.h"

TReadingBar::TReadingBar(QWidget* parent)
    : QWidget(parent)
{
    // The layout must exist before the first AddButton, which adds each button through layout();
    // this also fixes the buttons' order on the bar.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    FPause = AddButton(QStringLiteral("暂停"), QStringLiteral("暂停或继续朗读（空格）"));
    FStop = AddButton(QStringLiteral("停止"), QStringLiteral("停止朗读（Esc）"));
    FPrevious = AddButton(QStringLiteral("上一句"), QStringLiteral("从上一句读起"));
    FNext = AddButton(QStringLiteral("下一句"), QStringLiteral("跳到下一句"));
    layout->addWidget(new QLabel(QStringLiteral("语速"), this));
    FRate = new QSlider(Qt::Horizontal, this);
    FRate->setRange(TReadAloudSettings::SlowestRate, TReadAloudSettings::FastestRate);
    FRate->setFixedWidth(90);
    // Like every control here, the slider takes no focus, so Space and Esc still reach the text
    // view.
    FRate->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FRate);
    FVoice = new QComboBox(this);
    FVoice->setToolTip(QStringLiteral("语音"));
    FVoice->setFocusPolicy(Qt::NoFocus);
    // Voice names run long ("Chinese (Mandarin, latin as English)"); the bar
    // must still fit the window's smallest width.
    FVoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FVoice->setMinimumContentsLength(14);
    layout->addWidget(FVoice);
    // The button starts with no text; ShowTimer sets it once the menu exists and the constructor
    // ends.
    FTimer = AddButton(QString(), QStringLiteral("到时停止朗读"));
    FTimer->setPopupMode(QToolButton::InstantPopup);
    // FTimer must already be set, as the menu is created as its child.
    BuildTimerMenu();
    FBack = AddButton(QStringLiteral("回到朗读处"), QStringLiteral("显示正在朗读的句子"));
    // Stays hidden until SetAway(true) says the reader has scrolled away from the voice.
    FBack->hide();
    FStatus = new QLabel(this);
    layout->addWidget(FStatus);
    layout->addStretch();

    connect(FPause, &QToolButton::clicked, this, &TReadingBar::PauseClicked);
    connect(FStop, &QToolButton::clicked, this, &TReadingBar::StopClicked);
    connect(FPrevious, &QToolButton::clicked, this, &TReadingBar::PreviousClicked);
    connect(FNext, &QToolButton::clicked, this, &TReadingBar::NextClicked);
    connect(FBack, &QToolButton::clicked, this, &TReadingBar::BackClicked);
    // valueChanged fires for each step of a drag, so every pace passed through is reported.
    connect(FRate, &QSlider::valueChanged, this, &TReadingBar::RateChosen);
    // activated comes only from the user's choice, never from setCurrentIndex, so the list
    // SetVoices loads is not reported as a choice.
    connect(FVoice, &QComboBox::activated, this, [this] { emit VoiceChosen(FVoice->currentText()); });
    ShowTimer();
}

const QList<int>& TReadingBar::TimerChoices()
{
    static const QList<int> choices = {TReadAloudSettings::NoTimer, 15, 30, 60, 90, TReadAloudSettings::ChapterEnd};
    return choices;
}

QString TReadingBar::TimerText(int timer)
{
    if (timer == TReadAloudSettings::NoTimer) {
        return QStringLiteral("不定时");
    }
    if (timer == TReadAloudSettings::ChapterEnd) {
        return QStringLiteral("本章结束");
    }
    // For example 15 gives "15 分钟".
    return QStringLiteral("%1 分钟").arg(timer);
}

QToolButton* TReadingBar::AddButton(const QString& text, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    layout()->addWidget(button);
    return button;
}

void TReadingBar::BuildTimerMenu()
{
    auto* menu = new QMenu(FTimer);
    FTimerGroup = new QActionGroup(menu);
    for (const int choice : TimerChoices()) {
        QAction* action = menu->addAction(TimerText(choice));
        action->setCheckable(true);
        action->setData(choice);
        FTimerGroup->addAction(action);
        // The choice is captured by value; the bar updates its own text first, then tells the
        // controller.
        connect(action, &QAction::triggered, this, [this, choice] {
            SetTimer(choice);
            emit TimerChosen(choice);
        });
    }
    FTimer->setMenu(menu);
}

void TReadingBar::SetPaused(bool paused)
{
    FPause->setText(paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
}

void TReadingBar::SetConnecting(bool connecting)
{
    FStatus->setText(connecting ? QStringLiteral("正在连接语音服务…") : QString());
}

void TReadingBar::SetVoices(const QStringList& voices, const QString& current)
{
    const QSignalBlocker block(FVoice);
    FVoice->clear();
    FVoice->addItems(voices);
    // indexOf gives -1 for a voice not in the list, so the first entry is shown: voices {A, B}
    // with current C show A.
    FVoice->setCurrentIndex(std::max<int>(0, voices.indexOf(current)));
}

void TReadingBar::SetRate(int rate)
{
    const QSignalBlocker block(FRate);
    FRate->setValue(rate);
}

void TReadingBar::SetTimer(int timer)
{
    FTimerChoice = timer;
    // Checks the action whose stored value matches; a value not among the choices leaves none
    // checked.
    for (QAction* action : FTimerGroup->actions()) {
        action->setChecked(action->data().toInt() == timer);
    }
    ShowTimer();
}

void TReadingBar::SetMinutesLeft(int minutes)
{
    FMinutesLeft = minutes;
    ShowTimer();
}

void TReadingBar::SetAway(bool away)
{
    FBack->setVisible(away);
}

void TReadingBar::ShowTimer()
{
    if (FTimerChoice == TReadAloudSettings::NoTimer) {
        FTimer->setText(QStringLiteral("定时"));
    } else if (FMinutesLeft >= 0 && FTimerChoice > 0) {
        FTimer->setText(QStringLiteral("定时：还剩 %1 分钟").arg(FMinutesLeft));
    } else {
        FTimer->setText(QStringLiteral("定时：") + TimerText(FTimerChoice));
    }
}
