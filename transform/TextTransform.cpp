#include "transform/TextTransform.h"

#include <algorithm>
#include <deque>
#include <future>

namespace {

// The lines shown at once before the whole book is made: a few pages
// before the place and plenty after it.
constexpr qsizetype kWindowBefore = 4 * 1024;
constexpr qsizetype kWindowAfter = 64 * 1024;
constexpr size_t kThreads = 2;

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == QChar(0x3000);
}

// Whether the line starting at `at` holds more than blanks: cleaning treats
// a run of lines of spaces as blank lines, so no cut may fall inside one.
bool HoldsSomething(QStringView text, qsizetype at)
{
    for (; at < text.size() && text[at] != u'\n'; ++at) {
        if (!IsBlank(text[at])) {
            return true;
        }
    }
    return false;
}

bool IsCut(QStringView text, qsizetype at)
{
    return at == 0 || at == text.size() || (text[at - 1] == u'\n' && HoldsSomething(text, at));
}

} // namespace

TTextTransform::TTextTransform(TSteps steps)
    : FSteps(std::move(steps))
{
}

qsizetype TTextTransform::CutAfter(QStringView text, qsizetype at, qsizetype reach)
{
    const qsizetype end = std::min(text.size(), at + reach);
    for (qsizetype i = std::max<qsizetype>(at, 0); i < end; ++i) {
        if (IsCut(text, i)) {
            return i;
        }
    }
    return end == text.size() ? text.size() : std::clamp<qsizetype>(at, 0, text.size());
}

qsizetype TTextTransform::CutBefore(QStringView text, qsizetype at, qsizetype reach)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    for (qsizetype i = at; i >= std::max<qsizetype>(0, at - reach); --i) {
        if (IsCut(text, i)) {
            return i;
        }
    }
    return at;
}

TShownText TTextTransform::apply(QStringView lines) const
{
    TShownText shown;
    QString current;
    for (size_t i = 0; i < FSteps.size(); ++i) {
        QString out;
        TPositionMap::TBuilder map;
        FSteps[i]->apply(i == 0 ? lines : QStringView(current), out, map);
        shown.Steps.push_back(map.take());
        current = std::move(out);
    }
    shown.Text = FSteps.empty() ? lines.toString() : std::move(current);
    return shown;
}

TShownText TTextTransform::around(QString source, int position) const
{
    TShownText shown;
    if (FSteps.empty()) {
        shown.Text = std::move(source);
        return shown;
    }
    const qsizetype start = CutBefore(source, position - kWindowBefore, CutReach);
    const qsizetype end = std::max(start, CutAfter(source, qsizetype(position) + kWindowAfter, CutReach));
    TShownText window = apply(QStringView(source).mid(start, end - start));
    for (const TPositionMap& step : window.Steps) {
        TPositionMap::TBuilder whole;
        whole.keep(static_cast<int>(start));
        whole.append(step);
        whole.keep(static_cast<int>(source.size() - end));
        shown.Steps.push_back(whole.take());
    }
    // Converted lines are mostly as long as they were: then the book's own
    // storage takes them, with no second copy of it.
    if (window.Text.size() == end - start) {
        std::copy_n(window.Text.constData(), window.Text.size(), source.data() + start);
    } else {
        source.replace(start, end - start, window.Text);
    }
    shown.Text = std::move(source);
    shown.Window = {static_cast<int>(start), static_cast<int>(end), static_cast<int>(start + window.Text.size()),
                    std::move(window.Steps)};
    return shown;
}

std::optional<TShownText> TTextTransform::complete(const TShownText& first, const std::atomic<bool>& cancel) const
{
    if (!first.isPartial()) {
        return first;
    }
    const QStringView text(first.Text);
    // The stretches in order; the window is taken as it is.
    struct TStretch {
        qsizetype Start;
        qsizetype End;
        bool Done;
    };
    std::vector<TStretch> stretches;
    const auto cutUp = [&](qsizetype from, qsizetype to) {
        while (from < to) {
            const qsizetype end = std::min(to, CutAfter(text, from + Stretch, CutReach));
            stretches.push_back({from, end, false});
            from = end;
        }
    };
    cutUp(0, first.Window.Start);
    stretches.push_back({first.Window.Start, first.Window.ShownEnd, true});
    cutUp(first.Window.ShownEnd, text.size());

    TShownText whole;
    whole.Text.reserve(text.size() + text.size() / 64);
    std::vector<TPositionMap::TBuilder> maps(FSteps.size());
    const auto take = [&](const TShownText& part) {
        whole.Text += part.Text;
        for (size_t i = 0; i < maps.size(); ++i) {
            maps[i].append(part.Steps[i]);
        }
    };
    std::deque<std::future<TShownText>> running;
    size_t next = 0;
    while (next < stretches.size() || !running.empty()) {
        while (running.size() < kThreads && next < stretches.size()) {
            const TStretch stretch = stretches[next++];
            if (stretch.Done) {
                running.push_back(std::async(std::launch::deferred, [&first] {
                    TShownText window;
                    window.Text = QStringView(first.Text).mid(first.Window.Start,
                                                              first.Window.ShownEnd - first.Window.Start).toString();
                    window.Steps = first.Window.Steps;
                    return window;
                }));
            } else {
                running.push_back(std::async(std::launch::async, [this, text, stretch] {
                    return apply(text.mid(stretch.Start, stretch.End - stretch.Start));
                }));
            }
        }
        const TShownText part = running.front().get();
        running.pop_front();
        if (cancel.load()) {
            for (auto& pending : running) {
                pending.wait();
            }
            return std::nullopt;
        }
        take(part);
    }
    for (TPositionMap::TBuilder& map : maps) {
        whole.Steps.push_back(map.take());
    }
    return whole;
}
