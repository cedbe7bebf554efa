#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <atomic>
#include <vector>

#include "view/text/ChapterRules.h"

// A heading: where its line starts in the text (indent included, as the
// view's lines start there), and the line without its blanks.
struct TChapter {
    int Position = 0;
    QString Title;
    bool operator==(const TChapter&) const = default;
};

// The chapters of one book and the rule that found them; no rule and no
// chapters when none fits.
struct TChapterList {
    QString RuleName;
    QList<TChapter> Chapters;
    // The lines that are not blank, against which a rule's count is judged.
    int TextLines = 0;
};

// Finds the headings of a book. A heading is a line of at most
// MaxHeadingLength characters (blanks around it aside) that a rule matches.
// A rule that matches more than one line in five of the book describes its
// text, not its chapters, and is passed over; of the rest, the first that
// finds at least two headings wins. A rule the reader chose for the book
// is used as it is, however many lines it finds.
class TChapterFinder {
public:
    static constexpr int MaxHeadingLength = 40;
    static constexpr int MinHeadings = 2;
    static constexpr int MaxLinesPerHeading = 5;

    explicit TChapterFinder(QList<TChapterRule> rules);

    // `chosenRule` names the reader's choice, or is empty to choose here.
    // Returns an empty list as soon as `cancel` is set.
    TChapterList Find(QStringView text, const QString& chosenRule = QString(),
                      const std::atomic<bool>* cancel = nullptr) const;

    // The chapter holding `position`: the last one starting at or before
    // it, or -1 before the first.
    static int ChapterAt(const QList<TChapter>& chapters, int position);

private:
    // A short line: where it starts, and its text without the blanks
    // around it. Three ints, as a book has hundreds of thousands of them.
    struct TCandidate {
        int Position;
        int TextStart;
        int TextLength;
    };
    struct TCandidates {
        std::vector<TCandidate> Lines;
        int TextLines = 0;
    };
    static bool Collect(QStringView text, TCandidates& out, const std::atomic<bool>* cancel);
    static QList<TChapter> Match(QStringView text, const TChapterRule& rule, const std::vector<TCandidate>& lines,
                                 const std::atomic<bool>* cancel);

    QList<TChapterRule> FRules;
};
