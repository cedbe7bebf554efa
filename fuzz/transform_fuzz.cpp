// The text shown is made from a book's text by a script conversion and the
// cleaning rules: first the lines around the place the book is opened at,
// then the whole. The input is a byte choosing the steps (its two low bits:
// 1 s2t, 2 t2s, else no conversion; the next bit: the default rules; the
// next: a rule of its own), two bytes of the place (little-endian, taken
// modulo the book's length plus one), then, with a rule of its own, its
// pattern, a NUL, its replacement and a NUL; the rest is the book (UTF-16LE
// after a byte-order mark, so stray surrogates come too; UTF-8 otherwise).
//
// Every map must keep the order and the ends, and a step's map must bring a
// kept position back to where it was, one inside a changed stretch back
// within it. The first look is whole lines holding the place, with the
// file's text outside them; the whole made from it must be what one pass
// over the book makes, positions included, wherever the steps promise the
// same result in stretches of lines: conversion does, the default rules are
// written for it. A rule of one's own may look past a line break, and one
// that hits PCRE2's limits keeps the rest of its stretch, so its result may
// depend on where the book was cut; it is held to this only when its pattern
// cannot reach past its line (no escapes, no groups with options, lookaround
// or verbs, no negated or POSIX classes, no control characters) and going
// over its text line by line gives what one pass gives.
//
// Cleaning also gives up on a stretch at a time budget of at least 100 ms
// (CleaningStep.cpp), which a slow rule under the sanitizers may reach in one
// pass and not in another, and no step tells whether it did. A pass that
// ends within 100 ms cannot have reached it, so results of two passes are
// compared only when every pass did; books of at most 16 KB keep that the
// common case.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "transform/CleaningRules.h"
#include "transform/CleaningStep.h"
#include "transform/ScriptConverter.h"
#include "transform/TextTransform.h"

namespace {

constexpr qsizetype kMaxBookBytes = 16 * 1024;
constexpr qsizetype kMaxPatternBytes = 512;
// At most sixteen $0 to a match, so no pass grows a book past a few MB.
constexpr qsizetype kMaxReplacementBytes = 32;
constexpr auto kLeastBudget = std::chrono::milliseconds(100);

using fuzz::bookText;
using fuzz::require;
using TSteps = TTextTransform::TSteps;

// Runs `pass`, noting in `quick` whether it ended within the least budget.
template <class TPass>
auto Timed(bool& quick, TPass pass)
{
    const auto start = std::chrono::steady_clock::now();
    auto result = pass();
    quick = quick && std::chrono::steady_clock::now() - start < kLeastBudget;
    return result;
}

using TSide = int TPositionMap::TChange::*;

// Where a map could go wrong, on one side of it: next to where each change
// starts, ends and stops stepping along with the other side, where the
// pieces of the mapping meet, and a spread of places between.
std::vector<int> Probes(const TPositionMap& map, int length, TSide start, TSide end, TSide otherStart, TSide otherEnd)
{
    std::vector<int> probes{length};
    for (int p = 0; p < length; p += 1 + length / 32) {
        probes.push_back(p);
    }
    for (const TPositionMap::TChange& change : map.changes()) {
        for (const int at : {change.*start, change.*end, change.*start + change.*otherEnd - change.*otherStart}) {
            for (int p = std::max(at - 1, 0); p <= std::min(at + 1, length); ++p) {
                probes.push_back(p);
            }
        }
    }
    std::sort(probes.begin(), probes.end());
    probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
    return probes;
}

// One way through a map, at `probes`: in order, within the text, end to
// end. The starts need not meet: text put before the first character or
// taken from the start lies between them.
template <class TTo>
void CheckOrder(const std::vector<int>& probes, TTo to, int length)
{
    require(to(probes.back()) == length, "the ends map to each other");
    int previous = 0;
    for (const int p : probes) {
        const int at = to(p);
        require(at >= previous && at <= length, "positions keep their order and stay within the text");
        previous = at;
    }
}

// One step's map, both ways; and back again, a kept position comes back to
// where it was, one inside a changed stretch within it, one inside a
// removed stretch as the first kept after it. A character replaced by one
// other counts as kept, so nothing is said of the characters themselves.
void CheckMap(const TPositionMap& map)
{
    using C = TPositionMap::TChange;
    const std::vector<int> sources =
        Probes(map, map.sourceLength(), &C::SourceStart, &C::SourceEnd, &C::ShownStart, &C::ShownEnd);
    const std::vector<int> shown =
        Probes(map, map.shownLength(), &C::ShownStart, &C::ShownEnd, &C::SourceStart, &C::SourceEnd);
    CheckOrder(sources, [&map](int p) { return map.toShown(p); }, map.shownLength());
    CheckOrder(shown, [&map](int p) { return map.toSource(p); }, map.sourceLength());
    const std::vector<C>& changes = map.changes();
    size_t next = 0;
    for (const int p : sources) {
        while (next < changes.size() && changes[next].SourceEnd <= p) {
            ++next;
        }
        const int back = map.toSource(map.toShown(p));
        if (next == changes.size() || changes[next].SourceStart > p) {
            require(back == p, "a kept position comes back");
        } else if (changes[next].ShownStart == changes[next].ShownEnd) {
            require(back == changes[next].SourceEnd, "a removed position comes back as the first kept after it");
        } else {
            require(back >= changes[next].SourceStart && back < changes[next].SourceEnd,
                    "a changed position comes back within its change");
        }
    }
}

// Each step takes what the one before it made, the last one makes the text
// shown. TShownText only runs through the steps' maps in turn, so it is
// their maps that are checked.
void CheckChain(const std::vector<TPositionMap>& steps, qsizetype sourceLength, qsizetype shownLength)
{
    qsizetype length = sourceLength;
    for (const TPositionMap& step : steps) {
        require(step.sourceLength() == length, "a step takes what the one before it made");
        CheckMap(step);
        length = step.shownLength();
    }
    require(length == shownLength, "the last step makes the text shown");
}

void CheckShown(const TShownText& shown, qsizetype sourceLength, size_t steps)
{
    require(shown.Steps.size() == steps, "a map for every step");
    CheckChain(shown.Steps, sourceLength, shown.Text.size());
}

// A pattern that can neither match a line break nor look past one: `.`
// stops at CR and LF, every other way to reach one is excluded.
bool StaysOnItsLine(const QString& pattern)
{
    for (const char* reach : {"\\", "(?", "(*", "[^", "[:"}) {
        if (pattern.contains(QLatin1String(reach))) {
            return false;
        }
    }
    return std::none_of(pattern.begin(), pattern.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// The step over each line of `text` on its own, the line breaks kept.
QString LineByLine(const TTextStep& step, QStringView text)
{
    QString out;
    TPositionMap::TBuilder map;
    for (qsizetype start = 0;;) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        step.apply(text.mid(start, end - start), out, map);
        if (end == text.size()) {
            return out;
        }
        start = end + (text.mid(end, 2) == u"\r\n" ? 2 : 1);
        out += text.mid(end, start - end);
    }
}

const TSteps& DefaultSteps()
{
    static const TSteps steps = TCleaningStep::StepsFor(TCleaningRules::Defaults());
    return steps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const uint8_t choice = data[0];
    QByteArray rest(reinterpret_cast<const char*>(data) + 3, static_cast<qsizetype>(size - 3));
    const auto field = [&rest] {
        const qsizetype end = rest.indexOf('\0');
        const QByteArray taken = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QByteArray() : rest.mid(end + 1);
        return taken;
    };

    TSteps steps;
    static const TScript kScripts[] = {TScript::None, TScript::Traditional, TScript::Simplified, TScript::None};
    if (auto converter = TScriptConverter::For(kScripts[choice & 3])) {
        steps.push_back(std::move(converter));
    }
    if (choice & 4) {
        steps.insert(steps.end(), DefaultSteps().begin(), DefaultSteps().end());
    }
    std::shared_ptr<const TCleaningStep> own;
    bool ownStaysOnItsLine = false;
    if (choice & 8) {
        TCleaningRule rule;
        rule.Name = QStringLiteral("fuzz");
        rule.Pattern = QString::fromUtf8(field().left(kMaxPatternBytes));
        rule.Replacement = QString::fromUtf8(field().left(kMaxReplacementBytes));
        try {
            own = std::make_shared<const TCleaningStep>(rule);
            steps.push_back(own);
            ownStaysOnItsLine = StaysOnItsLine(rule.Pattern);
        } catch (const std::runtime_error&) {
            // Loading the rules file drops such a rule too.
        }
    }
    const QString book = bookText(rest.left(kMaxBookBytes));
    const int place = static_cast<int>((data[1] | data[2] << 8) % (book.size() + 1));
    const TTextTransform transform(steps);
    bool quick = true;

    // The texts between the steps, each step run on its own.
    std::vector<QString> texts{book};
    for (const auto& step : steps) {
        const TShownText one = Timed(quick, [&] { return TTextTransform({step}).apply(texts.back()); });
        CheckShown(one, texts.back().size(), 1);
        texts.push_back(one.Text);
    }

    const TShownText once = Timed(quick, [&] { return transform.apply(book); });
    CheckShown(once, book.size(), steps.size());

    const TShownText first = Timed(quick, [&] { return transform.around(book, place); });
    CheckShown(first, book.size(), steps.size());
    const TShownText::TWindow& window = first.Window;
    if (first.isPartial()) {
        require(window.Start <= place && place <= window.SourceEnd && window.SourceEnd <= book.size(),
                "the window holds the place");
        require((window.Start == 0 || book[window.Start - 1] == u'\n')
                    && (window.SourceEnd == book.size() || book[window.SourceEnd - 1] == u'\n'),
                "the window holds whole lines");
        CheckChain(window.Steps, window.SourceEnd - window.Start, window.ShownEnd - window.Start);
        require(QStringView(first.Text).left(window.Start) == QStringView(book).left(window.Start)
                    && QStringView(first.Text).mid(window.ShownEnd) == QStringView(book).mid(window.SourceEnd),
                "outside the window the file's text");
    }

    const std::atomic<bool> cancel{false};
    const std::optional<TShownText> whole = Timed(quick, [&] { return transform.complete(first, cancel); });
    require(whole.has_value(), "made whole unless cancelled");
    CheckShown(*whole, book.size(), steps.size());

    const bool ownLineByLine = !own || (ownStaysOnItsLine && Timed(quick, [&] {
        return LineByLine(*own, texts[texts.size() - 2]) == texts.back();
    }));
    if (!quick) {
        return 0;
    }
    require(once.Text == texts.back(), "one pass runs every step in order");
    if (!ownLineByLine) {
        return 0;
    }
    if (first.isPartial()) {
        const int shownPlace = first.toShown(place);
        const qsizetype page = window.ShownEnd - shownPlace;
        require(QStringView(first.Text).mid(shownPlace, page) == QStringView(once.Text).mid(once.toShown(place), page),
                "the first look shows the place as the whole will");
    }
    require(whole->Text == once.Text, "the whole from the first look is the text of one pass");
    for (int p = 0; p <= book.size(); ++p) {
        require(whole->toShown(p) == once.toShown(p), "the whole maps the book as one pass does");
    }
    for (int p = 0; p <= once.Text.size(); ++p) {
        require(whole->toSource(p) == once.toSource(p), "the whole maps back as one pass does");
    }
    return 0;
}
