/*
 * Drives a reading counter with a clock the test moves by hand, and checks how it turns signs from
 * the reader, window focus, a reading voice and page moves into time, sittings and characters per
 * book and day. `Reading` holds the counter and the current time. `Pass` advances that time in
 * one-second steps, sending a sign on chosen seconds and a tick on the rest. `Peek` reads the
 * collected portions and hands them straight back, so a test can check totals more than once
 * without draining them.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "library/ReadingCounter.h"

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

// Turns a local date and time into epoch milliseconds, so each test can start its clock at a
// chosen hour of a fixed day.
qint64 At(QDate day, QTime time)
{
    return QDateTime(day, time).toMSecsSinceEpoch();
}

const QDate kDay(2026, 3, 10);

// A counter with a clock the test moves, ticking once a second as the
// window's timer does.
struct Reading {
    TReadingCounter counter;
    qint64 now = At(kDay, QTime(20, 0));

    // A step sends a sign when the elapsed time, counted after that step, is a multiple of
    // `signEvery`. With `signEvery = kMinute` over ten minutes, signs fall at 60 s, 120 s and so
    // on up to 600 s. Zero means ticks only. A `millis` that is not a whole number of seconds
    // still runs a final full second.
    void Pass(qint64 millis, qint64 signEvery = 0)
    {
        for (qint64 passed = 0; passed < millis; passed += kSecond) {
            now += kSecond;
            if (signEvery > 0 && (passed + kSecond) % signEvery == 0) {
                counter.Sign(now);
            } else {
                counter.Tick(now);
            }
        }
    }
    // The window is made active before the book is shown, and both calls use the same moment.
    void Open(qint64 book, int position = 0)
    {
        counter.SetActive(true, now);
        counter.ShowBook(book, position, now);
    }
    // The book defaults to 1, the id `Open` is usually given.
    qint64 MillisOn(QDate day, qint64 book = 1)
    {
        qint64 millis = 0;
        for (const TReadingPortion& p : Peek()) {
            millis += p.Day == day && p.Book == book ? p.Millis : 0;
        }
        return millis;
    }
    // `Take` empties the counter, so the portions are given back at once. Otherwise each check
    // would see only what was added since the previous one.
    std::vector<TReadingPortion> Peek()
    {
        std::vector<TReadingPortion> portions = counter.Take();
        counter.GiveBack(portions);
        return portions;
    }
    int Sittings()
    {
        int sittings = 0;
        for (const TReadingPortion& p : Peek()) {
            sittings += p.Sittings;
        }
        return sittings;
    }
};

} // namespace

TEST(ReadingCounterTest, TimeCountsWhileTheReaderGivesSignsAndTwoMinutesAfterTheLast)
{
    Reading r;
    r.Open(1);
    // The last sign comes exactly ten minutes in.
    r.Pass(10 * kMinute, kMinute);
    // Left open overnight: the two minutes of grace, then nothing.
    r.Pass(8 * 60 * kMinute);
    // Ten minutes of signs plus the two minutes of grace after the last one make twelve. The eight
    // idle hours add nothing.
    EXPECT_EQ(r.MillisOn(kDay), 12 * kMinute);
    EXPECT_EQ(r.Sittings(), 1);
    EXPECT_FALSE(r.counter.Counting(r.now));
}

TEST(ReadingCounterTest, ASittingOverMidnightIsSplitBetweenTheTwoDays)
{
    Reading r;
    // Starting at 23:55 puts five minutes of the ten before midnight and five after.
    r.now = At(kDay, QTime(23, 55));
    r.Open(1);
    r.Pass(10 * kMinute, 30 * kSecond);
    EXPECT_EQ(r.MillisOn(kDay), 5 * kMinute);
    EXPECT_EQ(r.MillisOn(kDay.addDays(1)), 5 * kMinute);
    EXPECT_EQ(r.Sittings(), 1) << "one sitting, counted on the day it began";
}

TEST(ReadingCounterTest, AClockThatJumpsCountsNothingForTheJump)
{
    struct Case {
        const char* name;
        qint64 jump;
        bool voice;
    };
    // Each case reads five minutes, jumps the clock, signs, then reads five more. Only the twenty
    // minutes of reading may count, whether the jump goes forward, goes backward or happens while
    // the voice is on.
    for (const Case& c : {Case{"the machine slept", 3 * 60 * kMinute, false},
                          Case{"slept while the voice read", 3 * 60 * kMinute, true},
                          Case{"the clock was set back", -2 * 60 * kMinute, false}}) {
        SCOPED_TRACE(c.name);
        Reading r;
        r.Open(1);
        r.counter.SetVoice(c.voice, r.now);
        r.Pass(5 * kMinute, 20 * kSecond);
        r.now += c.jump;
        r.counter.Sign(r.now);
        r.Pass(5 * kMinute, 20 * kSecond);
        qint64 counted = 0;
        for (const TReadingPortion& p : r.counter.Take()) {
            counted += p.Millis;
        }
        EXPECT_EQ(counted, 10 * kMinute);
    }
}

TEST(ReadingCounterTest, AWindowThatLosesFocusStopsTheCountAndALongBreakBeginsANewSitting)
{
    Reading r;
    r.Open(1);
    r.Pass(4 * kMinute, 30 * kSecond);
    r.counter.SetActive(false, r.now);
    r.Pass(5 * kMinute, 30 * kSecond); // keys in another program do not reach the counter as signs; ticks do
    r.counter.SetActive(true, r.now);
    r.counter.Sign(r.now);
    r.Pass(4 * kMinute, 30 * kSecond);
    // Four minutes before the focus is lost plus four after it make eight. The five inactive
    // minutes count nothing.
    EXPECT_EQ(r.MillisOn(kDay), 8 * kMinute);
    EXPECT_EQ(r.Sittings(), 1) << "a five-minute break is the same sitting";

    r.counter.SetActive(false, r.now);
    // A break one minute longer than `kSittingBreak` must start a second sitting.
    r.Pass(TReadingCounter::kSittingBreak + kMinute);
    r.counter.SetActive(true, r.now);
    r.counter.Sign(r.now);
    r.Pass(kMinute, 30 * kSecond);
    EXPECT_EQ(r.Sittings(), 2);
}

TEST(ReadingCounterTest, TwoBooksInOneDayAreCountedApart)
{
    Reading r;
    r.Open(1);
    r.Pass(10 * kMinute, kMinute);
    r.counter.ShowBook(2, 0, r.now);
    r.Pass(5 * kMinute, kMinute);
    EXPECT_EQ(r.MillisOn(kDay, 1), 10 * kMinute);
    EXPECT_EQ(r.MillisOn(kDay, 2), 5 * kMinute);
    // Each book gets its own sitting.
    EXPECT_EQ(r.Sittings(), 2);
    // Book id 0 means no book is shown.
    r.counter.ShowBook(0, 0, r.now);
    r.Pass(kMinute, 10 * kSecond);
    EXPECT_EQ(r.MillisOn(kDay, 2), 5 * kMinute) << "no book, no time";
}

TEST(ReadingCounterTest, TheVoiceCountsWhileTheWindowIsInactive)
{
    Reading r;
    r.Open(1);
    r.counter.SetActive(false, r.now);
    r.counter.SetVoice(true, r.now);
    r.Pass(20 * kMinute);
    r.counter.SetVoice(false, r.now);
    r.Pass(5 * kMinute);
    // Only the twenty minutes of voice count. Turning the voice off in an inactive window gives no
    // grace, so the last five minutes add nothing.
    EXPECT_EQ(r.MillisOn(kDay), 20 * kMinute) << "no grace after the voice in an inactive window";
}

TEST(ReadingCounterTest, OnlyCharactersAdvancedWhileReadingCountAndJumpsDoNot)
{
    Reading r;
    r.Open(1, 1000);
    const struct {
        int to;
        qint64 counted;
    } moves[] = {{1600, 600}, {1500, 0}, {2000, 500}, {2000 + TReadingCounter::kLongestAdvance + 1, 0}, {9000, 1999}};
    for (const auto& move : moves) {
        r.counter.Sign(r.now);
        r.counter.Moved(move.to, r.now);
        r.Pass(10 * kSecond);
    }
    qint64 chars = 0;
    for (const TReadingPortion& p : r.Peek()) {
        chars += p.Chars;
    }
    EXPECT_EQ(chars, 600 + 500 + 1999);

    // The window is inactive and no voice is on, so this move counts nothing. `front()` relies on
    // all reading so far being one portion.
    r.counter.SetActive(false, r.now);
    r.counter.Moved(9500, r.now);
    EXPECT_EQ(r.Peek().front().Chars, chars) << "nothing while nothing counts";
}
