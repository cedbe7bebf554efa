#pragma once

#include <QStringView>
#include <cstdint>
#include <unordered_map>
#include <vector>

// What an edit did to the blocks: `removed` blocks from `first` on were
// replaced by `added` new ones; the blocks after them only moved.
struct TBlockChange {
    int first = 0;
    int removed = 0;
    int added = 0;
};

// Where the blocks of a text start. The view lays out one block at a time,
// so a block is a paragraph together with its break (CR LF, LF or CR; CR LF
// is one break), except that a paragraph longer than the block limit is cut
// into pieces: laying out a 20-million-character paragraph in one go would
// stall the view and eat hundreds of megabytes. A cut prefers to follow a
// blank near the limit and never splits a surrogate pair. The layouts move
// such cuts to where a line wraps, so that a long paragraph reads as one. The text is not
// kept here; every call that needs characters is given the current text.
//
// The last block ends at the end of the text and has no break, so a text
// ending with a break has an empty last block, where the caret can stand.
class TParagraphIndex {
public:
    static constexpr int DefaultMaxBlockLength = 2048;

    explicit TParagraphIndex(int maxBlockLength = DefaultMaxBlockLength);

    void build(QStringView text);
    static TParagraphIndex Built(QStringView text, int maxBlockLength = DefaultMaxBlockLength);
    // Whether this is the index build() makes of `text` with that limit,
    // as far as can be told without scanning the text again.
    bool fits(QStringView text, int maxBlockLength) const
    {
        return !FStarts.empty() && FTextLength == text.size() && FMaxBlockLength == maxBlockLength;
    }
    // `text` is the new text, in which [position, position + added) replaced
    // what was [position, position + removed) before. Only the blocks around
    // the edit are scanned again; the others move by the length difference.
    TBlockChange update(QStringView text, int position, int removed, int added);

    int maxBlockLength() const { return FMaxBlockLength; }
    int textLength() const { return FTextLength; }
    int blockCount() const { return static_cast<int>(FStarts.size()); }
    int blockStart(int block) const { return FStarts[block]; }
    // Start of the next block, or the text length for the last one.
    int blockEnd(int block) const;
    // Where the block's characters end and its break begins.
    int contentEnd(int block) const { return blockEnd(block) - FBreakLengths[block]; }
    int contentLength(int block) const { return contentEnd(block) - blockStart(block); }
    // 0 for a piece cut from a long paragraph and for the last block.
    int breakLength(int block) const { return FBreakLengths[block]; }
    // The block that holds `position`; a position at a cut belongs to the
    // block after it, the text length to the last block.
    int blockAt(int position) const;
    // Whether the block's paragraph goes on in the next block (a cut), and
    // whether the block starts a paragraph.
    bool joinedToNext(int block) const { return block + 1 < blockCount() && FBreakLengths[block] == 0; }
    bool startsParagraph(int block) const { return block == 0 || FBreakLengths[block - 1] > 0; }

    // Moves the cut in front of `block` to `start`, which must lie inside
    // the block before or the block itself, leaving both non-empty and
    // neither longer than twice the block limit; false when it does not.
    bool moveCut(int block, int start);
    // Puts every cut moved since build() or the last update() back.
    void restoreCuts();

private:
    // Appends the blocks of text[from, to); `to` is a block boundary of the
    // text, or its end when `toEnd` is set.
    void scan(QStringView text, int from, int to, bool toEnd,
              std::vector<int>& starts, std::vector<std::uint8_t>& breaks) const;
    int cutBefore(QStringView text, int blockStart, int limit) const;

    int FMaxBlockLength;
    int FTextLength = 0;
    std::vector<int> FStarts{0};
    std::vector<std::uint8_t> FBreakLengths{0};
    // Where moved cuts were, by block.
    std::unordered_map<int, int> FOriginalCuts;
};
