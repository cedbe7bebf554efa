#include "transform/CleaningStep.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// Lines may end in "\r\n" as well as "\n": ^ and $ are to find them both.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_USE_OFFSET_LIMIT;
constexpr uint32_t kNewline = PCRE2_NEWLINE_ANYCRLF;
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;
// PCRE2's limits count afresh at each place a match is tried from, so a
// pattern just below them everywhere would take hours over a book. Each
// call of the matcher tries this many places at most, and between calls
// the stretch's time budget is looked at: far more than a sensible rule
// needs, even on a busy machine.
constexpr qsizetype kTriesPerCall = 512;
constexpr auto kBudgetBase = std::chrono::milliseconds(100);
constexpr auto kBudgetPerChar = std::chrono::microseconds(2);
// Finding where a pattern's matches can start takes a few milliseconds;
// one that would take longer is tried everywhere instead.
constexpr uint32_t kProbeMatchLimit = 10'000;
constexpr auto kProbeBudget = std::chrono::milliseconds(50);

template <auto Free>
struct TFree {
    template <class T>
    void operator()(T* p) const
    {
        Free(p);
    }
};
using TCompileContext = std::unique_ptr<pcre2_compile_context, TFree<pcre2_compile_context_free>>;
using TMatchData = std::unique_ptr<pcre2_match_data, TFree<pcre2_match_data_free>>;
using TMatchContext = std::unique_ptr<pcre2_match_context, TFree<pcre2_match_context_free>>;
using TJitStack = std::unique_ptr<pcre2_jit_stack, TFree<pcre2_jit_stack_free>>;

PCRE2_SPTR Units(QStringView text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.utf16());
}

QString ErrorMessage(int error)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(error, buffer, std::size(buffer));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), std::max(length, 0));
}

// Where a match may be tried from at or after `at`: not inside a surrogate
// pair, and not between the CR and LF of a line break, where ^ would
// otherwise find a line start.
qsizetype Boundary(QStringView text, qsizetype at)
{
    if (at > 0 && at < text.size()) {
        const QChar before = text[at - 1];
        const QChar here = text[at];
        if ((before.isHighSurrogate() && here.isLowSurrogate()) || (before == u'\r' && here == u'\n')) {
            return at + 1;
        }
    }
    return at;
}

// Most books have no surrogate at all; this look is far quicker than
// checking every pair.
bool IsValidUtf16(QStringView text)
{
    char16_t any = 0;
    for (const QChar c : text) {
        any |= char16_t((c.unicode() & 0xF800) == 0xD800);
    }
    return any == 0 || text.isValidUtf16();
}

QString WithoutLoneSurrogates(QStringView text)
{
    QString valid = text.toString();
    for (qsizetype i = 0; i < valid.size(); ++i) {
        if (valid[i].isHighSurrogate() && i + 1 < valid.size() && valid[i + 1].isLowSurrogate()) {
            ++i;
        } else if (valid[i].isSurrogate()) {
            valid[i] = QChar::ReplacementCharacter;
        }
    }
    return valid;
}

// What one walk over a text matches with: its own, so that the threads
// running a step share nothing but the compiled pattern.
struct TMatchState {
    TMatchData Data;
    TMatchContext Context;
    TJitStack Stack;

    explicit TMatchState(const pcre2_code* code)
        : Data(pcre2_match_data_create_from_pattern(code, nullptr))
        , Context(pcre2_match_context_create(nullptr))
        , Stack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr))
    {
        if (!Data || !Context) {
            throw std::bad_alloc();
        }
        pcre2_set_match_limit(Context.get(), kMatchLimit);
        pcre2_set_depth_limit(Context.get(), kDepthLimit);
        pcre2_set_heap_limit(Context.get(), kHeapLimitKiB);
        // Without a stack of its own JIT matching has 32 KiB of the thread's.
        if (Stack) {
            pcre2_jit_stack_assign(Context.get(), nullptr, Stack.get());
        }
    }
};

} // namespace

void TCleaningStep::TCodeFree::operator()(pcre2_real_code_16* code) const
{
    pcre2_code_free(code);
}

TCleaningStep::TCleaningStep(const TCleaningRule& rule)
{
    const TCompileContext context(pcre2_compile_context_create(nullptr));
    pcre2_set_newline(context.get(), kNewline);
    int error = 0;
    PCRE2_SIZE offset = 0;
    FCode.reset(pcre2_compile(Units(rule.Pattern), size_t(rule.Pattern.size()), kCompileOptions, &error, &offset,
                              context.get()));
    if (!FCode) {
        throw std::runtime_error(
            QStringLiteral("正则表达式有误（位置 %1）：%2").arg(offset).arg(ErrorMessage(error)).toStdString());
    }
    // Where JIT is not to be had, the interpreter matches alike, only slower.
    pcre2_jit_compile(FCode.get(), PCRE2_JIT_COMPLETE);
    parseReplacement(rule.Replacement);
    findStarts();
}

TCleaningStep::~TCleaningStep() = default;

void TCleaningStep::parseReplacement(const QString& replacement)
{
    uint32_t groups = 0;
    pcre2_pattern_info(FCode.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    const auto literal = [this](QChar c) {
        if (FReplacement.empty() || FReplacement.back().Group >= 0) {
            FReplacement.push_back({});
        }
        FReplacement.back().Text += c;
    };
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        const char16_t next = i + 1 < replacement.size() ? replacement[i + 1].unicode() : 0;
        if (c == u'$' && next >= u'0' && next <= u'9') {
            const int group = next - u'0';
            if (uint32_t(group) > groups) {
                throw std::runtime_error(QStringLiteral("替换为里的 $%1 在正则表达式里没有对应的括号")
                                             .arg(group)
                                             .toStdString());
            }
            FReplacement.push_back({{}, group});
        } else if (c == u'$' && next == u'$') {
            literal(u'$');
        } else if (c == u'\\' && (next == u'n' || next == u't' || next == u'\\')) {
            literal(next == u'n' ? u'\n' : next == u't' ? u'\t' : u'\\');
        } else {
            literal(c);
            continue;
        }
        ++i;
    }
}

// PCRE2's own start-up search is quick for a pattern with one first
// character or one that starts at line starts; for the others it tries every
// place in the text. Each code unit is matched alone, as a text that may go
// on: where PCRE2 says no match could ever start with it, none is tried.
// What the probe cannot see is left alone: a look behind the start, and a
// pattern that matches nothing at all, which may start anywhere.
void TCleaningStep::findStarts()
{
    uint32_t firstType = 0;
    uint32_t matchesEmpty = 1;
    uint32_t lookBehind = 1;
    pcre2_pattern_info(FCode.get(), PCRE2_INFO_FIRSTCODETYPE, &firstType);
    pcre2_pattern_info(FCode.get(), PCRE2_INFO_MATCHEMPTY, &matchesEmpty);
    pcre2_pattern_info(FCode.get(), PCRE2_INFO_MAXLOOKBEHIND, &lookBehind);
    if (firstType != 0 || matchesEmpty != 0 || lookBehind != 0) {
        return;
    }
    const TMatchData data(pcre2_match_data_create(1, nullptr));
    const TMatchContext context(pcre2_match_context_create(nullptr));
    if (!data || !context) {
        return;
    }
    // A probe past these limits counts as a possible start.
    pcre2_set_match_limit(context.get(), kProbeMatchLimit);
    pcre2_set_depth_limit(context.get(), kProbeMatchLimit);
    const auto deadline = std::chrono::steady_clock::now() + kProbeBudget;
    std::vector<uint64_t> starts(65536 / 64);
    for (uint32_t unit = 0; unit < 65536; ++unit) {
        if (unit % 4096 == 0 && std::chrono::steady_clock::now() > deadline) {
            return;
        }
        const char16_t subject[1] = {char16_t(unit)};
        const bool surrogate = unit >= 0xD800 && unit < 0xE000;
        if (surrogate || pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(subject), 1, 0,
                                     PCRE2_NO_JIT | PCRE2_ANCHORED | PCRE2_PARTIAL_HARD | PCRE2_NO_UTF_CHECK,
                                     data.get(), context.get()) != PCRE2_ERROR_NOMATCH) {
            starts[unit / 64] |= uint64_t(1) << (unit % 64);
        }
    }
    FStarts = std::move(starts);
}

qsizetype TCleaningStep::nextStart(QStringView text, qsizetype from, qsizetype last) const
{
    const char16_t* units = text.utf16();
    const uint64_t* starts = FStarts.data();
    while (from <= last && ((starts[units[from] / 64] >> (units[from] % 64)) & 1) == 0) {
        ++from;
    }
    return from;
}

void TCleaningStep::replacementOf(QStringView text, const size_t* ovector, QString& out) const
{
    out.clear();
    for (const TPiece& piece : FReplacement) {
        if (piece.Group < 0) {
            out += piece.Text;
        } else if (const size_t start = ovector[2 * piece.Group]; start != PCRE2_UNSET) {
            out += text.mid(qsizetype(start), qsizetype(ovector[2 * piece.Group + 1] - start));
        }
    }
}

void TCleaningStep::walk(QStringView text, const std::atomic<bool>* cancel, const TOnChange& onChange) const
{
    const QString valid = IsValidUtf16(text) ? QString() : WithoutLoneSurrogates(text);
    const QStringView subject = valid.isNull() ? text : QStringView(valid);
    const TMatchState state(FCode.get());
    const auto deadline = std::chrono::steady_clock::now() + kBudgetBase + kBudgetPerChar * subject.size();
    QString replacement;
    // After a closing line break is the start of the next stretch's first
    // line, which is that stretch's to match: an empty match there (of `$`
    // or `x*`) would be made once for every cut.
    const qsizetype lastStart = subject.endsWith(u'\n') ? subject.size() - 1 : subject.size();
    qsizetype from = 0;
    while (from <= lastStart && !(cancel && cancel->load()) && std::chrono::steady_clock::now() < deadline) {
        if (!FStarts.empty()) {
            // No empty match: none starts at the very end.
            const qsizetype last = std::min(lastStart, subject.size() - 1);
            from = nextStart(subject, from, last);
            if (from > last) {
                return;
            }
            if (const qsizetype boundary = Boundary(subject, from); boundary != from) {
                from = boundary;
                continue;
            }
        }
        const qsizetype lastTry = FStarts.empty() ? std::min(lastStart, from + kTriesPerCall) : from;
        pcre2_set_offset_limit(state.Context.get(), size_t(lastTry));
        const int result = pcre2_match(FCode.get(), Units(subject), size_t(subject.size()), size_t(from),
                                       PCRE2_NO_UTF_CHECK, state.Data.get(), state.Context.get());
        if (result == PCRE2_ERROR_NOMATCH) {
            from = Boundary(subject, lastTry + 1);
            continue;
        }
        const size_t* ovector = pcre2_get_ovector_pointer(state.Data.get());
        // Past a limit the rest stays as it is; \K in a lookahead could
        // also end a match before its start.
        if (result < 0 || ovector[1] < ovector[0]) {
            return;
        }
        const qsizetype start = qsizetype(ovector[0]);
        const qsizetype end = qsizetype(ovector[1]);
        replacementOf(text, ovector, replacement);
        if (text.mid(start, end - start) != QStringView(replacement)) {
            onChange(start, end, replacement);
        }
        from = end > start ? end : Boundary(subject, end + 1);
    }
}

bool TCleaningStep::applyChanged(QStringView lines, QString& out, TPositionMap::TBuilder& map) const
{
    qsizetype kept = 0;
    int changes = 0;
    walk(lines, nullptr, [&](qsizetype start, qsizetype end, QStringView replacement) {
        if (changes == 0) {
            out.reserve(out.size() + lines.size());
        }
        out += lines.mid(kept, start - kept);
        map.keep(int(start - kept));
        out += replacement;
        map.add(int(end - start), int(replacement.size()));
        kept = end;
        ++changes;
    });
    if (changes == 0) {
        return false;
    }
    out += lines.mid(kept);
    map.keep(int(lines.size() - kept));
    FChanged += changes;
    return true;
}

int TCleaningStep::count(QStringView text, const std::atomic<bool>& cancel) const
{
    int changes = 0;
    // In stretches like those the transform makes, each with its own budget.
    for (qsizetype from = 0; from < text.size() && !cancel.load();) {
        const qsizetype end = TTextTransform::CutAfter(text, from + TTextTransform::Stretch, TTextTransform::CutReach);
        walk(text.mid(from, end - from), &cancel, [&](qsizetype, qsizetype, QStringView) { ++changes; });
        from = end;
    }
    return changes;
}

TTextTransform::TSteps TCleaningStep::StepsFor(const TCleaningRules& rules)
{
    TTextTransform::TSteps steps;
    for (const TCleaningRule& rule : rules.Rules) {
        if (rule.Enabled) {
            steps.push_back(std::make_shared<TCleaningStep>(rule));
        }
    }
    return steps;
}
