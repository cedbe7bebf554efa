/*
 * Counts reading time from a one-second timer and from event filters. Key, click and wheel events
 * on the text widget and its children call Sign, and activation changes on the window call
 * SetActive. Each tick, Look follows the shown book and the voice, signs any change of position,
 * then ticks the counter. Write moves pending portions from the counter into the stats, and Finish
 * ticks up to now and writes one last time.
 */
#include "library/widgets/ReadingTimeController.h"

#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "library/Library.h"

// FStats is built from FParts.Library after FParts has been moved in, which works only because
// FParts is declared before FStats, so Library must be set and that field order kept.
TReadingTimeController::TReadingTimeController(TParts parts, QObject* parent)
    : QObject(parent)
    , FParts(std::move(parts))
    , FStats(*FParts.Library)
    , FTimer(new QTimer(this))
{
    if (!FParts.Clock) {
        FParts.Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    FWrittenAt = FParts.Clock();
    FTimer->setInterval(kTickMillis);
    connect(FTimer, &QTimer::timeout, this, &TReadingTimeController::Look);
    // The window is filtered only for its activation changes. findChildren runs once, in
    // WatchText, so only the text's children that exist at this point report input.
    FParts.Window->installEventFilter(this);
    WatchText();
    FCounter.SetActive(FParts.Window->isActiveWindow(), FWrittenAt);
    // It keeps looking while no book is on show: nothing else says when the
    // reader comes back from the shelf to the book.
    FTimer->start();
}

void TReadingTimeController::Finish()
{
    FTimer->stop();
    FCounter.Tick(FParts.Clock());
    Write();
}

void TReadingTimeController::WatchText()
{
    FParts.Text->installEventFilter(this);
    for (QWidget* child : FParts.Text->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

bool TReadingTimeController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (watched != FParts.Window) {
            FCounter.Sign(FParts.Clock());
        }
        break;
    case QEvent::ActivationChange:
        if (watched == FParts.Window) {
            FCounter.SetActive(FParts.Window->isActiveWindow(), FParts.Clock());
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TReadingTimeController::Look()
{
    const qint64 now = FParts.Clock();
    FollowBook(now);
    FollowVoice(now);
    if (FBook != 0) {
        const int position = FParts.Position();
        if (position != FPosition) {
            // The page moved: the reader, the auto-scroll or the voice moved it.
            FCounter.Sign(now);
            FCounter.Moved(position, now);
            FPosition = position;
        }
    }
    FCounter.Tick(now);
    // Example: written at 120000 and now 180000 gives 60000, so it writes. A clock that stepped
    // back below FWrittenAt also writes at once, so a wall-clock change does not hold writing off.
    if (now - FWrittenAt >= kWriteEvery || now < FWrittenAt) {
        Write();
    }
}

void TReadingTimeController::FollowBook(qint64 now)
{
    const QString file = FParts.ShownFile();
    if (file == FFile) {
        return;
    }
    // Tick and Write run before FFile and FBook change, so the time so far goes to the book that
    // was on show.
    FCounter.Tick(now);
    Write();
    FFile = file;
    // A book the library does not keep (places switched off) is not counted.
    FBook = file.isEmpty() ? 0 : FParts.Library->BookId(file).value_or(0);
    FPosition = FBook != 0 ? FParts.Position() : 0;
    FCounter.ShowBook(FBook, FPosition, now);
    if (FBook != 0) {
        // Back from the shelf to the same text, there is nothing to write.
        if (const std::pair lengthOf{FBook, FParts.Length()}; lengthOf != FLengthKept) {
            FParts.Library->SetLength(FBook, lengthOf.second);
            FLengthKept = lengthOf;
        }
    }
    FSpeed = FBook != 0 ? FStats.SpeedIn(FBook) : 0.0;
}

void TReadingTimeController::FollowVoice(qint64 now)
{
    const bool voice = FParts.VoiceReading();
    if (voice != FVoice) {
        FVoice = voice;
        FCounter.SetVoice(voice, now);
    }
}

void TReadingTimeController::Write()
{
    // The stamp moves even when nothing is pending or Add fails, so a failed write is tried again
    // a minute later rather than on every tick.
    FWrittenAt = FParts.Clock();
    if (!FCounter.HasPending()) {
        return;
    }
    const std::vector<TReadingPortion> portions = FCounter.Take();
    // Given back, the portions are kept pending and go with the next Write.
    if (!FStats.Add(portions)) {
        FCounter.GiveBack(portions);
        return;
    }
    if (FBook != 0) {
        FSpeed = FStats.SpeedIn(FBook);
    }
    emit Written();
}
