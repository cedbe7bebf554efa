#pragma once

#include <QDate>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "library/ReadingFigures.h"

// Counts reading time and characters read, told what happens and when, in
// milliseconds since 1970 from whatever clock the owner keeps; days are the
// local days of those moments, split at midnight.
//
// Time counts while a book is shown and either the voice reads it, or its
// window is active and the reader gave a sign of reading (a key, a click,
// the page moving) within the last two minutes. A step of the clock longer
// than kLongestStep (the machine slept) or backwards counts nothing, so the
// owner must tell the time at least that often while reading may be going
// on (Tick).
class TReadingCounter {
public:
    static constexpr qint64 kIdleLimit = 2 * 60 * 1000;
    static constexpr qint64 kLongestStep = 30 * 1000;
    // A pause longer than this, or another book, begins a new sitting.
    static constexpr qint64 kSittingBreak = 10 * 60 * 1000;
    // A move ahead by more than this is a jump, not reading.
    static constexpr int kLongestAdvance = 5000;

    // `book` 0 for none; `position` where it is shown, in characters.
    void ShowBook(qint64 book, int position, qint64 now);
    void SetActive(bool active, qint64 now);
    void SetVoice(bool reading, qint64 now);
    void Sign(qint64 now);
    // The place is now `position`: what was advanced counts as read while
    // time counts.
    void Moved(int position, qint64 now);
    void Tick(qint64 now);

    // Whether time is counting now.
    bool Counting(qint64 now) const;
    qint64 Book() const { return FBook; }

    // What was counted since the last Take, a portion per book and day.
    std::vector<TReadingPortion> Take();
    // Portions taken that could not be kept, to be handed out again.
    void GiveBack(const std::vector<TReadingPortion>& portions);
    bool HasPending() const { return !FPending.empty(); }

private:
    void Advance(qint64 now);
    void AddTime(qint64 from, qint64 to);
    TReadingPortion& PortionAt(qint64 moment);
    TReadingPortion& PendingFor(qint64 book, QDate day);

    qint64 FBook = 0;
    bool FActive = false;
    bool FVoice = false;
    qint64 FLast = 0; // the moment counted up to
    qint64 FLastSign = std::numeric_limits<qint64>::min() / 2;
    int FPosition = 0;
    // The end of the time last counted and its book, for sittings.
    qint64 FCountedUntil = std::numeric_limits<qint64>::min() / 2;
    qint64 FCountedBook = 0;
    std::map<std::pair<qint64, QDate>, TReadingPortion> FPending;
};
