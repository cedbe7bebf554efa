/*
 * Builds and maintains the block boundaries of a text. A scan finds CR, LF and CR LF breaks, eight
 * UTF-16 units at a time where SSE2 is available, and cuts any run longer than the block limit,
 * preferring a spot just after a blank. build() scans the whole text, while update() rescans only
 * the blocks around an edit, splices the result into the parallel start and break-length arrays
 * and shifts the later starts. moveCut() and restoreCuts() share a record of where moved cuts
 * were, which build() and update() discard.
 */
#include "view/ParagraphIndex.h"

#include <QChar>
#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isBreak(char16_t c)
{
    // The first test rejects nearly every character at once, since both LF and CR are at or below
    // CR.
    return c <= u'\r' && (c == u'\n' || c == u'\r');
}

// The first CR or LF in chars[from, to), or `to`. A 40 MB book has twenty
// million characters to look at, so eight are compared at a time.
int findBreak(const char16_t* chars, int from, int to)
{
    int i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    for (; i + 8 <= to; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        // The mask has two bits per 16-bit unit, so a break in unit 3 sets bits 6 and 7;
        // countr_zero gives 6, and halving it gives 3.
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr)));
        if (hits != 0) {
            return i + std::countr_zero(static_cast<unsigned>(hits)) / 2;
        }
    }
#endif
    // This finishes the fewer than eight units left over, or the whole range when SSE2 is not
    // available.
    while (i < to && !isBreak(chars[i])) {
        ++i;
    }
    return i;
}

void checkLength(QStringView text)
{
    // Positions and lengths are stored as int throughout, so a longer text could not be indexed.
    if (text.size() > std::numeric_limits<int>::max()) {
        throw std::length_error("text too long for the reading view");
    }
}

} // namespace

// At least 2, so that cutBefore stepping back in front of a surrogate pair still leaves a
// non-empty block.
TParagraphIndex::TParagraphIndex(int maxBlockLength)
    : FMaxBlockLength(std::max(maxBlockLength, 2))
{
}

TParagraphIndex TParagraphIndex::Built(QStringView text, int maxBlockLength)
{
    TParagraphIndex index(maxBlockLength);
    index.build(text);
    return index;
}

void TParagraphIndex::build(QStringView text)
{
    checkLength(text);
    std::vector<int> starts;
    std::vector<std::uint8_t> breaks;
    scan(text, 0, static_cast<int>(text.size()), true, starts, breaks);
    FStarts = std::move(starts);
    FBreakLengths = std::move(breaks);
    FTextLength = static_cast<int>(text.size());
    FOriginalCuts.clear();
}

TBlockChange TParagraphIndex::update(QStringView text, int position, int removed, int added)
{
    checkLength(text);
    // The new length must equal the old one minus the removed characters plus the added ones, or
    // the edit could not have produced this text.
    if (position < 0 || removed < 0 || added < 0 || removed > FTextLength - position
        || text.size() != qsizetype(FTextLength) - removed + added) {
        throw std::invalid_argument("edit does not fit the indexed text");
    }
    // The block before the edit is scanned again too: an edit right after a
    // CR may join it with an LF into one break.
    const int first = position > 0 ? blockAt(position - 1) : 0;
    // This is the old block that holds the edit's end. When the edit ends exactly at a block
    // start, that block is rescanned too, so a removed break joins the two paragraphs.
    const int last = blockAt(position + removed);
    // Only a rescan that reaches the end of the text may append the final block, which can be
    // empty.
    const bool toEnd = last == blockCount() - 1;
    const int delta = added - removed;
    std::vector<int> starts;
    std::vector<std::uint8_t> breaks;
    // blockEnd(last) is an old position, and adding delta moves it into the new text. Example:
    // "ab\ncd" has starts {0,3}; inserting "x" at 4 gives first = last = 1 and scans [3,6) of
    // "ab\ncxd", which yields {3} and returns {1,1,1}.
    scan(text, FStarts[first], blockEnd(last) + delta, toEnd, starts, breaks);

    const auto firstIt = FStarts.begin() + first;
    const auto lastIt = FStarts.begin() + last + 1;
    const auto tail = FStarts.erase(firstIt, lastIt);
    // insert returns the first new start, and skipping past the new ones leaves only the untouched
    // later blocks to shift.
    const auto afterNew = FStarts.insert(tail, starts.begin(), starts.end()) + std::ssize(starts);
    std::for_each(afterNew, FStarts.end(), [delta](int& start) { start += delta; });
    const auto breakTail = FBreakLengths.erase(FBreakLengths.begin() + first, FBreakLengths.begin() + last + 1);
    FBreakLengths.insert(breakTail, breaks.begin(), breaks.end());
    FTextLength = static_cast<int>(text.size());
    // Block numbers after the edit moved; the cuts stay where they are.
    FOriginalCuts.clear();
    return {first, last - first + 1, static_cast<int>(starts.size())};
}

int TParagraphIndex::blockEnd(int block) const
{
    return block + 1 < blockCount() ? FStarts[block + 1] : FTextLength;
}

int TParagraphIndex::blockAt(int position) const
{
    const int clamped = std::clamp(position, 0, FTextLength);
    // upper_bound finds the first start past the position, and the block before it holds the
    // position, so a position equal to a start maps to that block.
    const auto it = std::upper_bound(FStarts.begin(), FStarts.end(), clamped);
    return static_cast<int>(it - FStarts.begin()) - 1;
}

bool TParagraphIndex::moveCut(int block, int start)
{
    // Only a cut (a break length of 0 before the block) may move. The new start must fall strictly
    // between the previous block's start and this block's content end, so that both blocks keep at
    // least one character.
    if (block <= 0 || block >= blockCount() || FBreakLengths[block - 1] != 0
        || start <= FStarts[block - 1] || start >= contentEnd(block)
        || start - FStarts[block - 1] > 2 * FMaxBlockLength || contentEnd(block) - start > 2 * FMaxBlockLength) {
        return false;
    }
    // try_emplace keeps the first recorded start, so after several moves restoreCuts still returns
    // the cut to where the scan put it.
    FOriginalCuts.try_emplace(block, FStarts[block]);
    FStarts[block] = start;
    return true;
}

void TParagraphIndex::restoreCuts()
{
    for (const auto& [block, start] : FOriginalCuts) {
        FStarts[block] = start;
    }
    FOriginalCuts.clear();
}

void TParagraphIndex::scan(QStringView text, int from, int to, bool toEnd,
                           std::vector<int>& starts, std::vector<std::uint8_t>& breaks) const
{
    const char16_t* chars = text.utf16();
    int blockStart = from;
    int i = from;
    for (;;) {
        // The search goes one character past the limit, so a paragraph of exactly the limit
        // followed by its break is not cut. The 64-bit sum keeps a limit near INT_MAX from
        // overflowing.
        const int limit = static_cast<int>(std::min<qint64>(to, qint64(blockStart) + FMaxBlockLength + 1));
        i = findBreak(chars, i, limit);
        if (i < limit) {
            // This tests against `to`, not `limit`, so a CR at limit - 1 still pairs with the LF
            // after it.
            const bool crLf = chars[i] == u'\r' && i + 1 < to && chars[i + 1] == u'\n';
            const int length = crLf ? 2 : 1;
            starts.push_back(blockStart);
            breaks.push_back(static_cast<std::uint8_t>(length));
            i += length;
            blockStart = i;
            continue;
        }
        // When no break is found, i is at `limit`. It can only lie within the limit of blockStart
        // if `limit` was `to`. With limit 2048 and 3000 unbroken characters, i is 2049 and a cut
        // is made.
        if (i - blockStart <= FMaxBlockLength) {
            break; // reached `to`
        }
        // More than a block's worth of characters without a break.
        starts.push_back(blockStart);
        breaks.push_back(0);
        blockStart = i = cutBefore(text, blockStart, blockStart + FMaxBlockLength);
    }
    // Without toEnd, an empty remainder is not added, because a block already starts at `to`.
    if (toEnd || blockStart < to) {
        starts.push_back(blockStart);
        breaks.push_back(0);
    }
}

int TParagraphIndex::cutBefore(QStringView text, int blockStart, int limit) const
{
    // A cut shows as a line break, which is least visible after a blank.
    const int lookBack = FMaxBlockLength / 8;
    // The search goes back at most an eighth of the limit (256 for 2048) and stops two characters
    // after the block start, so the piece stays non-empty.
    for (int cut = limit; cut > limit - lookBack && cut > blockStart + 1; --cut) {
        if (text[cut - 1].isSpace()) {
            return cut;
        }
    }
    // `limit` lies below the scan position, which is within the text, so text[limit] exists.
    // Stepping back one moves the whole pair into the next block.
    if (text[limit - 1].isHighSurrogate() && text[limit].isLowSurrogate()) {
        return limit - 1;
    }
    return limit;
}
