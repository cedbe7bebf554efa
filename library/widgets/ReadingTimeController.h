#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "library/ReadingCounter.h"
#include "library/ReadingStats.h"

class QTimer;
class QWidget;
class TLibrary;

// Counts the time the reader spends in the book on show and writes it to
// the library once a minute, when the book changes and when the window
// closes. It watches without being in the way: keys, clicks and wheel
// turns on the text are seen as they pass, and a timer looks once a second
// at where the book is, so auto-scroll, timed page turns and the voice
// count without being wired to it. A minute that cannot be written is kept
// and tried again with the next.
class TReadingTimeController : public QObject {
    Q_OBJECT
public:
    struct TParts {
        // Whose being the active window counts.
        QWidget* Window = nullptr;
        // Keys, clicks and wheel turns on it or its children are signs of reading.
        QWidget* Text = nullptr;
        TLibrary* Library = nullptr;
        // The book on show, empty for none, and where in its file's text.
        std::function<QString()> ShownFile;
        std::function<int()> Position;
        // Characters in the text on show.
        std::function<int()> Length;
        // Whether the voice is reading aloud (not paused).
        std::function<bool()> VoiceReading = [] { return false; };
        // Milliseconds since 1970; tests turn it.
        std::function<qint64()> Clock;
    };

    static constexpr int kTickMillis = 1000;
    static constexpr qint64 kWriteEvery = 60 * 1000;

    TReadingTimeController(TParts parts, QObject* parent);

    TReadingStats& Stats() { return FStats; }
    // Characters a minute to expect in the book on show; 0 when unknown.
    double Speed() const { return FSpeed; }
    QTimer* Timer() const { return FTimer; }
    const TReadingCounter& Counter() const { return FCounter; }

public slots:
    // Looks at the book on show now rather than at the next tick.
    void Look();
    // Writes what was counted.
    void Write();
    // Counts up to now and writes it, for a window about to close; the
    // library must still be there.
    void Finish();

signals:
    // The figures in the library changed.
    void Written();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchText();
    void FollowBook(qint64 now);
    void FollowVoice(qint64 now);

    TParts FParts;
    TReadingStats FStats;
    TReadingCounter FCounter;
    QTimer* FTimer = nullptr;
    QString FFile;
    qint64 FBook = 0;
    double FSpeed = 0;
    int FPosition = 0;
    bool FVoice = false;
    qint64 FWrittenAt = 0;
    std::pair<qint64, int> FLengthKept; // the book and the length last written
};
