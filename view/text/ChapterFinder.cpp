#include "view/text/ChapterFinder.h"

#include <algorithm>

namespace {

// How many lines pass between two looks at the cancel flag: often enough
// that a new book never waits for the old one's scan.
constexpr int kCancelStride = 4096;

bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace

TChapterFinder::TChapterFinder(QList<TChapterRule> rules)
    : FRules(std::move(rules))
{
}

TChapterList TChapterFinder::Find(QStringView text, const QString& chosenRule,
                                  const std::atomic<bool>* cancel) const
{
    TCandidates candidates;
    if (!Collect(text, candidates, cancel)) {
        return {};
    }
    TChapterList result;
    result.TextLines = candidates.TextLines;
    const auto chosen = std::find_if(FRules.begin(), FRules.end(),
                                     [&chosenRule](const TChapterRule& rule) { return rule.Name == chosenRule; });
    if (!chosenRule.isEmpty() && chosen != FRules.end()) {
        result.RuleName = chosen->Name;
        result.Chapters = Match(text, *chosen, candidates.Lines, cancel);
        return Cancelled(cancel) ? TChapterList{} : result;
    }
    for (const TChapterRule& rule : FRules) {
        QList<TChapter> chapters = Match(text, rule, candidates.Lines, cancel);
        if (Cancelled(cancel)) {
            return {};
        }
        const bool tooMany = qint64(chapters.size()) * MaxLinesPerHeading > candidates.TextLines;
        if (chapters.size() >= MinHeadings && !tooMany) {
            result.RuleName = rule.Name;
            result.Chapters = std::move(chapters);
            break;
        }
    }
    return result;
}

// One pass over the text keeps only the short lines, so each rule looks at
// a fraction of the book.
bool TChapterFinder::Collect(QStringView text, TCandidates& out, const std::atomic<bool>* cancel)
{
    const qsizetype size = text.size();
    const QChar* data = text.data();
    qsizetype lineStart = 0;
    int sinceCheck = 0;
    while (lineStart <= size) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && data[lineEnd] != u'\n' && data[lineEnd] != u'\r') {
            ++lineEnd;
        }
        // trimmed() takes the full-width spaces that indent Chinese paragraphs too.
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart).trimmed();
        if (!line.isEmpty()) {
            ++out.TextLines;
            if (line.size() <= MaxHeadingLength) {
                out.Lines.push_back({static_cast<int>(lineStart), static_cast<int>(line.data() - data),
                                     static_cast<int>(line.size())});
            }
        }
        if (++sinceCheck == kCancelStride) {
            sinceCheck = 0;
            if (Cancelled(cancel)) {
                return false;
            }
        }
        if (lineEnd == size) {
            break;
        }
        // CR LF is one break; the empty line between them is no line.
        lineStart = lineEnd + 1;
        if (data[lineEnd] == u'\r' && lineStart < size && data[lineStart] == u'\n') {
            ++lineStart;
        }
    }
    return true;
}

QList<TChapter> TChapterFinder::Match(QStringView text, const TChapterRule& rule,
                                      const std::vector<TCandidate>& lines, const std::atomic<bool>* cancel)
{
    QList<TChapter> chapters;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i % kCancelStride == 0 && Cancelled(cancel)) {
            return {};
        }
        const TCandidate& line = lines[i];
        const QStringView heading = text.sliced(line.TextStart, line.TextLength);
        // Books may hold stray surrogates, so the subject is checked before
        // the matcher sees it.
        if (rule.Pattern.match(heading).hasMatch()) {
            chapters.append({line.Position, heading.toString()});
        }
    }
    return chapters;
}

int TChapterFinder::ChapterAt(const QList<TChapter>& chapters, int position)
{
    const auto after = std::upper_bound(chapters.begin(), chapters.end(), position,
                                        [](int p, const TChapter& chapter) { return p < chapter.Position; });
    return static_cast<int>(after - chapters.begin()) - 1;
}
