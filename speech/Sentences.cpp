#include "speech/Sentences.h"

#include <QStringView>
#include <algorithm>

// How the text is cut, as one forward walk: a sentence runs from its first
// non-blank character to a line end, or to the end of a run of enders with
// the closing quotes after it; one longer than LongSentence is cut at a
// comma. Every cut depends only on where the walk started the sentence, and
// the walk starts afresh after every line end and end run, so any of those
// is a place to start walking from that gives the same sentences as a walk
// from the start of the book would. Going backwards means finding such a
// place behind the position and walking forward from it.

namespace {

// How far back a place to start walking from is looked for. A stretch this
// long without a line end or an ender is no prose, and there the walk starts
// from this far back instead, at the price of cutting its long sentences in
// other places than a walk from further back would.
constexpr int Reach = 4096;

// How far a readable character is looked for across blank lines and
// punctuation. Further than any decoration a book puts between paragraphs;
// a gap this long ends the reading rather than have one call look through
// megabytes of nothing.
constexpr int GapLimit = 1 << 16;

bool IsLineEnd(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

// A byte-order mark or a zero-width space left in by a converter is as
// silent as a space, and must not start a sentence of its own.
bool IsBlank(QChar c)
{
    return c.isSpace() || c == QChar(u'\uFEFF') || c == QChar(u'\u200B');
}

bool IsEnder(QChar c)
{
    switch (c.unicode()) {
    case u'。':
    case u'！':
    case u'？':
    case u'!':
    case u'?':
    case u'；':
    case u'…':
        return true;
    default:
        return false;
    }
}

bool IsCloser(QChar c)
{
    switch (c.unicode()) {
    case u'”':
    case u'’':
    case u'」':
    case u'』':
    case u'）':
    case u')':
    case u'》':
    case u'"':
    case u'\'':
        return true;
    default:
        return false;
    }
}

bool IsEndRun(QChar c) { return IsEnder(c) || IsCloser(c); }

bool IsComma(QChar c)
{
    switch (c.unicode()) {
    case u'，':
    case u',':
    case u'、':
    case u'：':
    case u':':
        return true;
    default:
        return false;
    }
}

// Whether a letter or digit begins at `at`; ideographs beyond the basic
// plane come as surrogate pairs and count whole.
bool IsLetterAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, text[at + 1]));
    }
    return c.isLetterOrNumber();
}

bool SplitsPair(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
}

// Whether `at` follows an end run that has an ender in it, so that closing
// quotes from `at` on still belong to the sentence that ended. A walk that
// starts here must know it as the walk that came through would.
bool FollowsEnder(QStringView text, qsizetype at)
{
    const qsizetype stop = std::max<qsizetype>(0, at - TSentences::LongSentence);
    for (qsizetype i = at - 1; i >= stop && IsEndRun(text[i]); --i) {
        if (IsEnder(text[i])) {
            return true;
        }
    }
    return false;
}

// A place at or behind `position` to start walking from: just after the
// closest line end or ender (a walk that starts inside an end run sees
// where it is), else Reach characters back.
qsizetype WalkStart(QStringView text, qsizetype position)
{
    const qsizetype stop = std::max<qsizetype>(0, position - Reach);
    for (qsizetype i = position - 1; i >= stop; --i) {
        if (IsLineEnd(text[i]) || IsEnder(text[i])) {
            return i + 1;
        }
    }
    return SplitsPair(text, stop) ? stop + 1 : stop;
}

qsizetype TrimEnd(QStringView text, qsizetype start, qsizetype end)
{
    while (end > start && IsBlank(text[end - 1])) {
        --end;
    }
    return end;
}

TSentence Make(qsizetype start, qsizetype end)
{
    return {static_cast<int>(start), static_cast<int>(end - start)};
}

// The first sentence read at or after `from`, where a walk may start.
TSentence Next(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    qsizetype at = from;
    while (at < size) {
        // Through what is not read to the first letter, keeping the place
        // after the last line end or end run: the sentence starts there.
        bool inEnd = FollowsEnder(text, at);
        qsizetype start = at;
        qsizetype letter = -1;
        const qsizetype gapStop = std::min(size, at + GapLimit);
        for (qsizetype i = at; i < gapStop; ++i) {
            const QChar c = text[i];
            if (IsLineEnd(c)) {
                start = i + 1;
                inEnd = false;
            } else if (IsEnder(c)) {
                start = i + 1;
                inEnd = true;
            } else if (IsCloser(c) && inEnd) {
                start = i + 1;
            } else if (IsLetterAt(text, i)) {
                letter = i;
                break;
            } else {
                inEnd = false;
            }
        }
        if (letter < 0) {
            return {};
        }
        while (IsBlank(text[start])) {
            ++start;
        }

        // Looking one past the longest sentence tells a sentence that fits
        // from one that must be cut.
        const qsizetype longest = start + TSentences::LongSentence;
        const qsizetype lookStop = std::min(size, longest + 1);
        qsizetype stop = letter;
        while (stop < lookStop && !IsLineEnd(text[stop]) && !IsEnder(text[stop])) {
            ++stop;
        }
        qsizetype end = -1;
        if (stop == size) {
            end = TrimEnd(text, start, size);
        } else if (stop < lookStop && IsLineEnd(text[stop])) {
            end = TrimEnd(text, start, stop);
        } else if (stop < lookStop) {
            end = stop + 1;
            while (end < size && end <= longest && IsEndRun(text[end])) {
                ++end;
            }
        }
        if (end >= 0 && end <= longest) {
            return Make(start, end);
        }

        qsizetype cut = -1;
        for (qsizetype i = longest - 1; i >= start; --i) {
            if (IsComma(text[i])) {
                cut = i + 1;
                break;
            }
        }
        if (cut < 0) {
            cut = SplitsPair(text, longest) ? longest - 1 : longest;
        }
        if (cut > letter) {
            return Make(start, TrimEnd(text, start, cut));
        }
        // Only punctuation before the cut: nothing to say there.
        at = cut;
    }
    return {};
}

qsizetype FirstLetter(QStringView text, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i) {
        if (IsLetterAt(text, i)) {
            return i;
        }
    }
    return -1;
}

qsizetype LastLetterBefore(QStringView text, qsizetype position)
{
    const qsizetype stop = std::max<qsizetype>(0, position - GapLimit);
    for (qsizetype i = position - 1; i >= stop; --i) {
        const qsizetype at = SplitsPair(text, i) ? i - 1 : i;
        if (IsLetterAt(text, at)) {
            return at;
        }
    }
    return -1;
}

} // namespace

TSentences::TSentences(const QString& text)
    : FText(text)
{
}

TSentence TSentences::From(int position) const
{
    const QStringView text(FText);
    qsizetype at = std::max(position, 0);
    if (at >= text.size()) {
        return {};
    }
    if (SplitsPair(text, at)) {
        --at;
    }
    TSentence holding = Next(text, WalkStart(text, at));
    while (holding.Valid() && holding.End() <= at) {
        holding = Next(text, holding.End());
    }
    if (!holding.Valid() || at <= FirstLetter(text, holding.Start, holding.End())) {
        return holding;
    }
    while (IsBlank(text[at])) {
        ++at;
    }
    if (FirstLetter(text, at, holding.End()) < 0) {
        return Next(text, holding.End());
    }
    return Make(at, holding.End());
}

TSentence TSentences::After(const TSentence& sentence) const
{
    if (!sentence.Valid() || sentence.End() >= FText.size()) {
        return {};
    }
    return Next(FText, sentence.End());
}

TSentence TSentences::Before(const TSentence& sentence) const
{
    const QStringView text(FText);
    if (!sentence.Valid()) {
        return {};
    }
    const qsizetype before = std::min<qsizetype>(sentence.Start, text.size());
    const qsizetype letter = LastLetterBefore(text, before);
    if (letter < 0) {
        return {};
    }
    TSentence holding = Next(text, WalkStart(text, letter));
    while (holding.Valid() && holding.End() <= letter) {
        holding = Next(text, holding.End());
    }
    // A walk that had to start Reach back may cut a long sentence other
    // than the walk that gave `sentence` did; ending where `sentence`
    // starts keeps the two from overlapping, so After gives `sentence` back.
    if (holding.End() > before) {
        return Make(holding.Start, TrimEnd(text, holding.Start, before));
    }
    return holding;
}

QString TSentences::Text(const TSentence& sentence) const
{
    if (!sentence.Valid()) {
        return {};
    }
    return FText.mid(sentence.Start, sentence.Length);
}
