#include "speech/widgets/ReadAloudController.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "platform/widgets/MessageBox.h"
#include "speech/widgets/ReadingBar.h"
#include "view/TextView.h"
#include "view/text/BookChapters.h"

namespace {

// After the reader scrolls, the view may still glide for a moment.
constexpr int kAwayCheckDelayMs = 300;

// Speech-dispatcher's pace runs from -100 to 100; the bar's from -10 to 10.
double EngineRate(int rate)
{
    return rate / double(TReadAloudSettings::FastestRate);
}

} // namespace

TReadAloudController::TReadAloudController(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
    , FEngine(parts.Engine ? parts.Engine : new TSpeechEngine(this))
    , FSettings(TReadAloudSettings::Load(parts.SettingsFile))
    , FSleepTimer(new QTimer(this))
    , FAwayCheck(new QTimer(this))
{
    FSleepTimer->setSingleShot(true);
    connect(FSleepTimer, &QTimer::timeout, this, [this] {
        FStopAfterSentence = true;
        if (FState != TState::Speaking) {
            Stop();
        }
    });
    FAwayCheck->setSingleShot(true);
    FAwayCheck->setInterval(kAwayCheckDelayMs);
    connect(FAwayCheck, &QTimer::timeout, this, &TReadAloudController::CheckAway);

    connect(FEngine, &TSpeechEngine::Ready, this, &TReadAloudController::EngineReady);
    connect(FEngine, &TSpeechEngine::Failed, this, &TReadAloudController::EngineFailed);
    connect(FEngine, &TSpeechEngine::Finished, this, &TReadAloudController::Finished);
    FEngine->SetVoice(FSettings.Voice);
    FEngine->SetRate(EngineRate(FSettings.Rate));

    TReadingBar* bar = FParts.Bar;
    bar->hide();
    bar->SetRate(FSettings.Rate);
    bar->SetTimer(FSettings.Timer);
    connect(bar, &TReadingBar::PauseClicked, this, &TReadAloudController::PauseOrResume);
    connect(bar, &TReadingBar::StopClicked, this, &TReadAloudController::Stop);
    connect(bar, &TReadingBar::PreviousClicked, this, &TReadAloudController::Previous);
    connect(bar, &TReadingBar::NextClicked, this, &TReadAloudController::Next);
    connect(bar, &TReadingBar::BackClicked, this, &TReadAloudController::Back);
    connect(bar, &TReadingBar::RateChosen, this, &TReadAloudController::SetRate);
    connect(bar, &TReadingBar::VoiceChosen, this, &TReadAloudController::SetVoice);
    connect(bar, &TReadingBar::TimerChosen, this, &TReadAloudController::SetTimer);
    if (FParts.Button) {
        connect(FParts.Button, &QAbstractButton::clicked, this, &TReadAloudController::Toggle);
    }
    if (FParts.Action) {
        connect(FParts.Action, &QAction::triggered, this, &TReadAloudController::Toggle);
    }
    FParts.View->keyTarget()->installEventFilter(this);

    // Someone who listened before will likely listen again: the service,
    // seconds slow to come up, is woken in the background meanwhile.
    if (TReadAloudSettings::Exist(FParts.SettingsFile) && !parts.Engine) {
        FEngine->Start();
    }
}

TReadAloudController::~TReadAloudController()
{
    if (Reading()) {
        FEngine->Stop();
    }
}

void TReadAloudController::SetMinuteLength(int ms)
{
    FMinuteMs = ms;
}

void TReadAloudController::Toggle()
{
    if (Reading()) {
        Stop();
    } else {
        Start();
    }
}

int TReadAloudController::StartPosition() const
{
    // A selection counts wherever it is; the caret only while it is in sight,
    // as one left behind pages ago is not where the reader is.
    const TTextView* view = FParts.View;
    const bool pointed = !view->selectedText().isEmpty() || !view->caretRect().isNull();
    return pointed ? view->selStart() : view->topPosition();
}

void TReadAloudController::Start()
{
    FSentences.emplace(FParts.View->text());
    const TSentence first = FSentences->From(StartPosition());
    if (!first.Valid()) {
        FSentences.reset();
        return;
    }
    FCurrent = first;
    FFollowing = true;
    if (!TReadAloudSettings::Exist(FParts.SettingsFile)) {
        SaveSettings(); // the next session wakes the service early
    }
    FStopAfterSentence = false;
    FParts.Bar->SetPaused(false);
    FParts.Bar->SetAway(false);
    FParts.Bar->show();
    StartTimer();
    emit Started();
    if (FEngine->IsReady()) {
        FParts.Bar->SetVoices(FEngine->Voices(), FEngine->Voice());
        FState = TState::Speaking;
        Speak();
        return;
    }
    FState = TState::Connecting;
    FParts.Bar->SetConnecting(true);
    MoveTo(FCurrent);
    FEngine->Start();
}

void TReadAloudController::Stop()
{
    if (!Reading()) {
        return;
    }
    FState = TState::Idle;
    FEngine->Stop();
    FSleepTimer->stop();
    FAwayCheck->stop();
    FParts.Bar->SetConnecting(false);
    FParts.Bar->hide();
    FParts.View->setMark(0, 0, QColor());
    FSentences.reset();
    FCurrent = {};
    FMarked = {};
    emit Listening(-1);
    emit Stopped();
}

void TReadAloudController::PauseOrResume()
{
    if (FState == TState::Speaking) {
        // Speech-dispatcher's own pause loses its place with some voices; a
        // sentence said again from its start is what the listener expects.
        FState = TState::Paused;
        FEngine->Stop();
        FParts.Bar->SetPaused(true);
    } else if (FState == TState::Paused) {
        FState = TState::Speaking;
        FParts.Bar->SetPaused(false);
        Speak();
    }
}

void TReadAloudController::Previous()
{
    if (!FSentences) {
        return;
    }
    const TSentence before = FSentences->Before(FCurrent);
    if (before.Valid()) {
        FCurrent = before;
        FState == TState::Speaking ? Speak() : MoveTo(FCurrent);
    }
}

void TReadAloudController::Next()
{
    if (!FSentences) {
        return;
    }
    const TSentence after = FSentences->After(FCurrent);
    if (!after.Valid()) {
        Stop();
        return;
    }
    FCurrent = after;
    FState == TState::Speaking ? Speak() : MoveTo(FCurrent);
}

void TReadAloudController::Back()
{
    FFollowing = true;
    FParts.Bar->SetAway(false);
    if (FCurrent.Valid()) {
        FParts.View->setTopPosition(FCurrent.Start);
        emit Moved();
    }
    FParts.View->setViewFocus();
}

void TReadAloudController::SetTimer(int timer)
{
    FSettings.Timer = timer;
    FParts.Bar->SetTimer(timer);
    SaveSettings();
    if (Reading()) {
        StartTimer();
    }
}

void TReadAloudController::SetRate(int rate)
{
    FSettings.Rate = rate;
    FParts.Bar->SetRate(rate);
    FEngine->SetRate(EngineRate(rate));
    SaveSettings();
    // A new pace is heard from the sentence being read.
    if (FState == TState::Speaking) {
        Speak();
    }
}

void TReadAloudController::SetVoice(const QString& voice)
{
    FSettings.Voice = voice;
    FEngine->SetVoice(voice);
    SaveSettings();
    if (FState == TState::Speaking) {
        Speak();
    }
}

QColor TReadAloudController::MarkColor(const QColor& background)
{
    const QColor amber = background.lightness() >= 128 ? QColor(255, 196, 64) : QColor(176, 128, 24);
    constexpr double share = 0.45;
    return QColor::fromRgbF(float(background.redF() * (1 - share) + amber.redF() * share),
                            float(background.greenF() * (1 - share) + amber.greenF() * share),
                            float(background.blueF() * (1 - share) + amber.blueF() * share));
}

void TReadAloudController::EngineReady()
{
    FParts.Bar->SetVoices(FEngine->Voices(), FEngine->Voice());
    if (FState == TState::Connecting) {
        FParts.Bar->SetConnecting(false);
        FState = TState::Speaking;
        Speak();
    }
}

void TReadAloudController::EngineFailed(TSpeechEngine::TProblem problem)
{
    if (!Reading()) {
        // A service woken in advance that failed is tried again when the
        // reader asks for it; only then is there someone to tell.
        return;
    }
    Stop();
    platform::showMessageBox({TSpeechEngine::ProblemText(problem), QStringLiteral("朗读"), platform::BoxIcon::Warning,
                              platform::BoxButtons::Ok, FParts.View->widget()->window()});
}

void TReadAloudController::Finished(int utterance)
{
    if (utterance != FUtterance || FState != TState::Speaking) {
        return;
    }
    const TSentence next = FSentences->After(FCurrent);
    if (!next.Valid() || TimeToStop(next)) {
        Stop();
        return;
    }
    FCurrent = next;
    Speak();
}

void TReadAloudController::Speak()
{
    FUtterance = FEngine->Say(FSentences->Text(FCurrent));
    MoveTo(FCurrent);
    ShowMinutesLeft();
}

void TReadAloudController::MoveTo(const TSentence& sentence)
{
    // A reader who moved the page off the voice's sentence (with the bar,
    // say, which no filter sees) is reading elsewhere; the page stays.
    if (FFollowing && FMarked.Valid() && !InSight(FMarked)) {
        FFollowing = false;
        FParts.Bar->SetAway(true);
    }
    FMarked = sentence;
    TTextView* view = FParts.View;
    view->setMark(sentence.Start, sentence.Length, MarkColor(view->backColor()));
    Follow();
    emit Listening(sentence.Start);
}

void TReadAloudController::Follow()
{
    if (!FFollowing || Shown(FCurrent)) {
        return;
    }
    // A sentence below the page (or above it, after 上一句) becomes the top:
    // the page turns with the voice.
    FParts.View->setTopPosition(FCurrent.Start);
    emit Moved();
}

bool TReadAloudController::Shown(const TSentence& sentence) const
{
    const TTextView* view = FParts.View;
    return sentence.Start >= view->topPosition() && sentence.End() <= view->bottomPosition();
}

bool TReadAloudController::InSight(const TSentence& sentence) const
{
    const TTextView* view = FParts.View;
    return sentence.Start < view->bottomPosition() && sentence.End() > view->topPosition();
}

void TReadAloudController::CheckAway()
{
    if (!Reading() || !FCurrent.Valid()) {
        return;
    }
    const bool inSight = InSight(FCurrent);
    FFollowing = inSight;
    FParts.Bar->SetAway(!inSight);
}

bool TReadAloudController::TimeToStop(const TSentence& next) const
{
    if (FStopAfterSentence) {
        return true;
    }
    const TBookChapters* chapters = FParts.Chapters;
    // The chapter boundary the voice is about to cross, whichever chapter
    // it began in: the chapters may have been found only since.
    return FSettings.Timer == TReadAloudSettings::ChapterEnd && chapters &&
           chapters->ChapterAt(next.Start) != chapters->ChapterAt(FCurrent.Start);
}

void TReadAloudController::StartTimer()
{
    FSleepTimer->stop();
    FStopAfterSentence = false;
    if (FSettings.Timer > 0) {
        FSleepTimer->start(FSettings.Timer * FMinuteMs);
        FSleepClock.start();
    }
    ShowMinutesLeft();
}

void TReadAloudController::ShowMinutesLeft()
{
    if (!FSleepTimer->isActive()) {
        FParts.Bar->SetMinutesLeft(-1);
        return;
    }
    // The timer's own remaining time is coarse by some percent.
    const qint64 left = std::max<qint64>(0, qint64(FSettings.Timer) * FMinuteMs - FSleepClock.elapsed());
    FParts.Bar->SetMinutesLeft(int((left + FMinuteMs - 1) / FMinuteMs));
}

void TReadAloudController::SaveSettings()
{
    try {
        FSettings.Save(FParts.SettingsFile);
    } catch (const std::exception&) {
        // The choice holds for this session; the reader is listening, not
        // waiting for a file.
    }
}

bool TReadAloudController::eventFilter(QObject* watched, QEvent* event)
{
    if (Reading()) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (HandleKey(event)) {
                return true;
            }
            FAwayCheck->start();
            break;
        case QEvent::Wheel:
        case QEvent::MouseButtonRelease:
            FAwayCheck->start();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TReadAloudController::HandleKey(QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier || (key->key() != Qt::Key_Space && key->key() != Qt::Key_Escape)) {
        return false;
    }
    // Claimed before any shortcut (full screen's Esc) sees the key.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        key->key() == Qt::Key_Space ? PauseOrResume() : Stop();
    }
    return true;
}
