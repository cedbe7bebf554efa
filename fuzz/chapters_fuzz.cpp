// The chapter rules file is the user's to edit and a book's text is any
// text. The input is the rules, a NUL byte, then the book (UTF-16LE after
// a byte-order mark, so stray surrogates come too; UTF-8 otherwise).
// Parsing keeps every rule that compiles and lists every other line that is
// no comment with its number; the finder picks headings as TChapterFinder
// documents it, which a plain count over the lines here must confirm.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "view/text/ChapterFinder.h"
#include "view/text/ChapterRules.h"

namespace {

// Each rule scans the whole book; a few rules over a short book are enough
// to reach every path, and a rule that backtracks to its limit on every line
// still leaves a run quick.
constexpr int kMaxRules = 6;
constexpr qsizetype kMaxBookBytes = 8 * 1024;

using fuzz::bookText;
using fuzz::require;

struct Line {
    int start;
    QString text; // blanks around it removed
};

// The book's lines as the reader sees them: CR LF, CR or LF end a line.
QList<Line> bookLines(const QString& text)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') {
            continue;
        }
        lines.append({static_cast<int>(start), text.mid(start, i - start).trimmed()});
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    return lines;
}

int nonBlankLines(const QList<Line>& lines)
{
    int count = 0;
    for (const Line& line : lines) {
        count += line.text.isEmpty() ? 0 : 1;
    }
    return count;
}

QList<TChapter> headingsOf(const TChapterRule& rule, const QList<Line>& lines)
{
    QList<TChapter> headings;
    for (const Line& line : lines) {
        if (!line.text.isEmpty() && line.text.size() <= TChapterFinder::MaxHeadingLength
            && rule.Pattern.match(line.text).hasMatch()) {
            headings.append({line.start, line.text});
        }
    }
    return headings;
}

bool fits(const QList<TChapter>& headings, int textLines)
{
    return headings.size() >= TChapterFinder::MinHeadings
           && qint64(headings.size()) * TChapterFinder::MaxLinesPerHeading <= textLines;
}

TChapterRules checkParse(const QString& rulesText)
{
    const TChapterRules rules = TChapterRules::Parse(rulesText);
    const QStringList lines = rulesText.split(u'\n');
    qsizetype kept = 0;
    qsizetype broken = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(equals).trimmed();
        const QString pattern = line.mid(equals + 1).trimmed();
        const QRegularExpression regex(pattern);
        if (equals >= 0 && !name.isEmpty() && !pattern.isEmpty() && regex.isValid()) {
            require(kept < rules.Rules.size() && rules.Rules[kept].Name == name, "rule kept in order");
            require(rules.Rules[kept].Pattern.isValid(), "kept rule compiles");
            ++kept;
        } else {
            require(broken < rules.Errors.size(), "broken line reported");
            require(rules.Errors[broken].contains(QStringLiteral("第 %1 行").arg(i + 1)), "broken line's number");
            if (equals >= 0 && !name.isEmpty() && !pattern.isEmpty()) {
                require(rules.Errors[broken].contains(
                            QStringLiteral("（第 %1 个字符）").arg(regex.patternErrorOffset() + 1)),
                        "where in the pattern the fault is");
            }
            ++broken;
        }
    }
    require(kept == rules.Rules.size() && broken == rules.Errors.size(), "nothing else kept or reported");
    return rules;
}

void checkChapters(const TChapterList& found, const QList<Line>& lines, int textSize)
{
    int previous = -1;
    for (const TChapter& chapter : found.Chapters) {
        require(chapter.Position > previous && chapter.Position <= textSize, "ascending, within the text");
        require(!chapter.Title.isEmpty() && chapter.Title.size() <= TChapterFinder::MaxHeadingLength,
                "a heading is a short line");
        previous = chapter.Position;
    }
    require(found.TextLines == nonBlankLines(lines), "lines counted");
}

void checkFinder(const TChapterRules& parsed, const QString& text)
{
    const QList<TChapterRule> rules = parsed.Rules.mid(0, kMaxRules);
    const TChapterFinder finder(rules);
    const QList<Line> lines = bookLines(text);
    const int textLines = nonBlankLines(lines);

    const TChapterList found = finder.Find(text);
    checkChapters(found, lines, static_cast<int>(text.size()));
    // The first rule that fits wins; every rule before it is passed over.
    QString winner;
    QList<TChapter> expected;
    for (const TChapterRule& rule : rules) {
        const QList<TChapter> headings = headingsOf(rule, lines);
        if (fits(headings, textLines)) {
            winner = rule.Name;
            expected = headings;
            break;
        }
    }
    require(found.RuleName == winner, "the first rule that fits");
    require(found.Chapters == expected, "the winner's headings");

    // A chosen rule is used as it is, however many lines it finds.
    if (!rules.isEmpty()) {
        const TChapterRule& chosen = rules.back();
        const TChapterList all = finder.Find(text, chosen.Name);
        checkChapters(all, lines, static_cast<int>(text.size()));
        require(all.RuleName == chosen.Name, "the chosen rule");
        const auto first = std::find_if(rules.begin(), rules.end(),
                                        [&chosen](const TChapterRule& rule) { return rule.Name == chosen.Name; });
        require(all.Chapters == headingsOf(*first, lines), "the chosen rule's headings");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QString rulesText = QString::fromUtf8(split < 0 ? input : input.left(split));
    const TChapterRules rules = checkParse(rulesText);
    if (split >= 0) {
        checkFinder(rules, bookText(input.mid(split + 1, kMaxBookBytes)));
    }
    return 0;
}
