#include "transform/TextTransform.h"

#include <algorithm>
#include <chrono>

#include "platform/MemoryAdvice.h"

namespace {

// The lines shown at once before the whole book is made: a few pages
// before the place and plenty after it.
constexpr qsizetype kWindowBefore = 4 * 1024;
constexpr qsizetype kWindowAfter = 64 * 1024;
constexpr size_t kThreads = 2;
// How many stretches the workers may have made beyond the one put in next.
constexpr size_t kAhead = 4;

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
    bool changed = false;
    for (const std::shared_ptr<const TTextStep>& step : FSteps) {
        const QStringView input = changed ? QStringView(current) : lines;
        QString out;
        TPositionMap::TBuilder map;
        if (step->applyChanged(input, out, map)) {
            current = std::move(out);
            changed = true;
        } else {
            map.keep(int(input.size()));
        }
        shown.Steps.push_back(map.take());
    }
    shown.Text = changed ? std::move(current) : lines.toString();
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

std::vector<TTextTransform::TStretch> TTextTransform::StretchesOf(const TShownText& first)
{
    const QStringView text(first.Text);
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
    return stretches;
}

std::optional<TShownText> TTextTransform::complete(const TShownText& first, const std::atomic<bool>& cancel) const
{
    if (!first.isPartial()) {
        return first;
    }
    TStretchMaker maker(*this, first);
    TShownText whole;
    whole.Text.reserve(first.Text.size() + first.Text.size() / 64);
    // Written once from end to end: in pages of 4 KiB that is thousands of
    // faults, which cost more than a tenth of making it where the machine
    // is virtual.
    platform::adviseHugePages(whole.Text.data(), whole.Text.capacity() * qsizetype(sizeof(QChar)));
    std::vector<TPositionMap::TBuilder> maps(FSteps.size());
    for (size_t index = 0; index < maker.count(); ++index) {
        const std::optional<TShownText> part = maker.take(index, cancel);
        if (!part) {
            return std::nullopt;
        }
        whole.Text += part->Text;
        for (size_t i = 0; i < maps.size(); ++i) {
            maps[i].append(part->Steps[i]);
        }
    }
    for (TPositionMap::TBuilder& map : maps) {
        whole.Steps.push_back(map.take());
    }
    // The stretches made on the way are all freed now; their pages would
    // otherwise stay while the whole book's index is built and swapped in,
    // with two copies of the book alive.
    platform::returnFreedMemory();
    return whole;
}

// Two workers make the stretches in turn while the completion takes them in
// order; a worker may run a few stretches ahead of it, so that neither waits
// on the other's slow stretch, and no more are held than that.
TTextTransform::TStretchMaker::TStretchMaker(const TTextTransform& transform, const TShownText& first)
    : FTransform(transform)
    , FFirst(first)
    , FStretches(StretchesOf(first))
    , FMade(FStretches.size())
{
    for (size_t i = 0; i < kThreads; ++i) {
        FWorkers.emplace_back([this] { work(); });
    }
}

TTextTransform::TStretchMaker::~TStretchMaker()
{
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
    }
    FChanged.notify_all();
    for (std::thread& worker : FWorkers) {
        worker.join();
    }
}

std::optional<TShownText> TTextTransform::TStretchMaker::take(size_t index, const std::atomic<bool>& cancel)
{
    std::optional<TShownText> part;
    {
        std::unique_lock lock(FMutex);
        // Looked at now and then: whoever cancels does not wake us.
        while (!FMade[index] && !FFailure && !cancel.load()) {
            FChanged.wait_for(lock, std::chrono::milliseconds(10));
        }
        if (FFailure) {
            std::rethrow_exception(FFailure);
        }
        if (cancel.load()) {
            return std::nullopt;
        }
        part.swap(FMade[index]);
        FTaken = index + 1;
    }
    FChanged.notify_all();
    return part;
}

void TTextTransform::TStretchMaker::work()
{
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [this] { return FStop || FNext >= FMade.size() || FNext < FTaken + kAhead; });
            if (FStop || FNext >= FMade.size()) {
                return;
            }
            index = FNext++;
        }
        std::optional<TShownText> part;
        std::exception_ptr failed;
        try {
            part = make(FStretches[index]);
        } catch (...) {
            failed = std::current_exception();
        }
        {
            const std::lock_guard lock(FMutex);
            FMade[index] = std::move(part);
            if (failed) {
                FFailure = failed;
                FStop = true;
            }
        }
        FChanged.notify_all();
    }
}

TShownText TTextTransform::TStretchMaker::make(const TStretch& stretch) const
{
    if (!stretch.Done) {
        return FTransform.apply(QStringView(FFirst.Text).mid(stretch.Start, stretch.End - stretch.Start));
    }
    TShownText window;
    window.Text = QStringView(FFirst.Text).mid(stretch.Start, stretch.End - stretch.Start).toString();
    window.Steps = FFirst.Window.Steps;
    return window;
}
