#include "library/ReadingCounter.h"

#include <QDateTime>
#include <algorithm>

namespace {

QDate LocalDay(qint64 moment)
{
    return QDateTime::fromMSecsSinceEpoch(moment).date();
}

qint64 NextMidnight(qint64 moment)
{
    return QDateTime(LocalDay(moment).addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

void TReadingCounter::ShowBook(qint64 book, int position, qint64 now)
{
    Advance(now);
    FBook = book;
    FPosition = position;
    // Opening a book is reading it.
    FLastSign = now;
}

void TReadingCounter::SetActive(bool active, qint64 now)
{
    Advance(now);
    FActive = active;
}

void TReadingCounter::SetVoice(bool reading, qint64 now)
{
    Advance(now);
    FVoice = reading;
    // A listener the voice just left is given the same grace as a reader.
    FLastSign = now;
}

void TReadingCounter::Sign(qint64 now)
{
    Advance(now);
    FLastSign = now;
}

void TReadingCounter::Moved(int position, qint64 now)
{
    Advance(now);
    const qint64 advanced = qint64(position) - FPosition;
    if (FBook != 0 && advanced > 0 && advanced <= kLongestAdvance && Counting(now)) {
        PortionAt(now).Chars += advanced;
    }
    FPosition = position;
}

void TReadingCounter::Tick(qint64 now)
{
    Advance(now);
}

bool TReadingCounter::Counting(qint64 now) const
{
    return FBook != 0 && (FVoice || (FActive && now - FLastSign <= kIdleLimit));
}

// Counts the time since the last moment told, under the state that held
// all of it: every change of state comes here first.
void TReadingCounter::Advance(qint64 now)
{
    const qint64 from = FLast;
    FLast = now;
    if (now < from || now - from > kLongestStep || FBook == 0) {
        return;
    }
    qint64 until = from;
    if (FVoice) {
        until = now;
    } else if (FActive) {
        until = std::min(now, FLastSign + kIdleLimit);
    }
    if (until > from) {
        AddTime(from, until);
    }
}

void TReadingCounter::AddTime(qint64 from, qint64 to)
{
    if (FCountedBook != FBook || from - FCountedUntil > kSittingBreak) {
        ++PortionAt(from).Sittings;
    }
    FCountedUntil = to;
    FCountedBook = FBook;
    while (from < to) {
        // A day whose midnight the clocks skip still ends where its next
        // day begins; std::max keeps the loop going if it would not.
        const qint64 end = std::min(to, std::max(NextMidnight(from), from + 1));
        PortionAt(from).Millis += end - from;
        from = end;
    }
}

TReadingPortion& TReadingCounter::PortionAt(qint64 moment)
{
    return PendingFor(FBook, LocalDay(moment));
}

TReadingPortion& TReadingCounter::PendingFor(qint64 book, QDate day)
{
    TReadingPortion& portion = FPending[{book, day}];
    portion.Book = book;
    portion.Day = day;
    return portion;
}

std::vector<TReadingPortion> TReadingCounter::Take()
{
    std::vector<TReadingPortion> portions;
    portions.reserve(FPending.size());
    for (const auto& [key, portion] : FPending) {
        portions.push_back(portion);
    }
    FPending.clear();
    return portions;
}

void TReadingCounter::GiveBack(const std::vector<TReadingPortion>& portions)
{
    for (const TReadingPortion& given : portions) {
        TReadingPortion& portion = PendingFor(given.Book, given.Day);
        portion.Millis += given.Millis;
        portion.Chars += given.Chars;
        portion.Sittings += given.Sittings;
    }
}
