#pragma once

#include <QString>

// A stretch of the text to be spoken as one utterance.
struct TSentence {
    int Start = -1;
    int Length = 0;
    bool Valid() const { return Start >= 0 && Length > 0; }
    int End() const { return Start + Length; }
    bool operator==(const TSentence&) const = default;
};

// Cuts a book into the sentences read aloud one after another. Books run to
// tens of megabytes, sometimes in a single line, so every call looks only at
// a few thousand characters around the position it is given (further only
// across blank lines and punctuation, and never more than 64K characters).
class TSentences {
public:
    // Keeps a shallow copy: the characters stay shared with the caller's.
    explicit TSentences(const QString& text);
    // The sentence holding `position`, begun at `position` itself (so reading
    // starts where the reader pointed); when `position` lies in something not
    // read (a blank line, punctuation only, leading indent), the next sentence
    // that is read. Invalid past the last one.
    TSentence From(int position) const;
    // The sentence read after / before `sentence`; invalid at the end / start
    // of the text. Before a sentence that From began in the middle of
    // another comes the first part of that other one.
    TSentence After(const TSentence& sentence) const;
    TSentence Before(const TSentence& sentence) const;
    QString Text(const TSentence& sentence) const;
    // Longer than this, a sentence is cut at a comma.
    static constexpr int LongSentence = 120;

private:
    QString FText;
};
