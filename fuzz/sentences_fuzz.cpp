// A book's text is any text, and the voice walks it sentence by sentence in
// both directions from wherever the reader points. The input is the book
// (UTF-16LE after a byte-order mark, so stray surrogates come too; UTF-8
// otherwise). Every sentence must lie within the text, hold something to
// say, start and end on no blank, never split a surrogate pair and stay
// within the length a sentence is cut at; walking on must move forward, and
// a step back then on must come back to where it was.
#include <QString>
#include <algorithm>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "speech/Sentences.h"

namespace {

constexpr qsizetype kMaxBookBytes = 16 * 1024;

using fuzz::bookText;
using fuzz::require;

bool SplitsPair(const QString& text, int at)
{
    return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
}

void CheckSentence(const QString& text, const TSentence& sentence)
{
    require(sentence.Valid(), "a sentence has a start and a length");
    require(sentence.End() <= text.size(), "a sentence lies within the text");
    require(sentence.Length <= TSentences::LongSentence, "a long sentence is cut");
    require(!text[sentence.Start].isSpace() && !text[sentence.End() - 1].isSpace(), "no blank at either end");
    require(!SplitsPair(text, sentence.Start) && !SplitsPair(text, sentence.End()), "no surrogate pair split");
    bool sayable = false;
    for (int i = sentence.Start; i < sentence.End() && !sayable; ++i) {
        sayable = text[i].isLetterOrNumber() || text[i].isSurrogate();
    }
    require(sayable, "a sentence holds something to say");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = bookText(QByteArray(reinterpret_cast<const char*>(data),
                                             static_cast<qsizetype>(std::min<size_t>(size, kMaxBookBytes))));
    const TSentences sentences(text);
    int previousEnd = 0;
    for (TSentence sentence = sentences.From(0); sentence.Valid(); sentence = sentences.After(sentence)) {
        CheckSentence(text, sentence);
        require(sentence.Start >= previousEnd, "walking on moves forward");
        const TSentence before = sentences.Before(sentence);
        if (before.Valid()) {
            CheckSentence(text, before);
            require(before.End() <= sentence.Start, "the sentence before ends before");
            require(sentences.After(before) == sentence, "back then on comes back");
        }
        previousEnd = sentence.End();
    }
    for (int position = -1; position <= text.size() + 1; position += 1 + text.size() / 64) {
        const TSentence from = sentences.From(position);
        if (from.Valid()) {
            CheckSentence(text, from);
            // Before the point there may be only what leads into the
            // sentence's first word: an opening quote, a dash.
            bool wordsBefore = false;
            for (int i = from.Start; i < std::min(position, from.End()) && !wordsBefore; ++i) {
                wordsBefore = text[i].isLetterOrNumber();
            }
            require(!wordsBefore, "reading starts where the reader points, or after");
        }
    }
    return 0;
}
