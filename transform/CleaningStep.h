#pragma once

#include <QString>
#include <QStringView>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "transform/CleaningRules.h"
#include "transform/TextTransform.h"

struct pcre2_real_code_16;

// One cleaning rule over the shown text, with PCRE2's matcher. The pattern
// is compiled once and shared by the threads that run the step.
//
// No rule may stall the reader: every match runs within PCRE2's limits,
// and a stretch gets a time budget besides, since the limits count each
// place a match is tried from anew. Once a limit or the budget is hit, the
// rest of that stretch is kept as it is.
//
// A pattern with no fixed first character of its own is tried only where
// the text holds one of the characters a match can begin with.
//
// Text with a lone surrogate, which PCRE2 would refuse, is matched as a copy
// with U+FFFD in its place; what is shown is still taken from the text.
class TCleaningStep : public TTextStep {
public:
    // Throws std::runtime_error with PCRE2's message when the pattern does
    // not compile, or when the replacement names a group it does not have.
    explicit TCleaningStep(const TCleaningRule& rule);
    ~TCleaningStep() override;

    bool applyChanged(QStringView lines, QString& out, TPositionMap::TBuilder& map) const override;
    // The places the rule changes in `text`: matches whose replacement
    // differs from what they matched. What it has when `cancel` is set.
    int count(QStringView text, const std::atomic<bool>& cancel) const;
    // The places apply() changed, over everything it was given so far.
    int changed() const { return FChanged.load(); }

    // One step for each enabled rule, in the order of the file.
    static TTextTransform::TSteps StepsFor(const TCleaningRules& rules);

private:
    // Literal text, or the text of a group when Group >= 0.
    struct TPiece {
        QString Text;
        int Group = -1;
    };
    struct TCodeFree {
        void operator()(pcre2_real_code_16* code) const;
    };
    using TOnChange = std::function<void(qsizetype start, qsizetype end, QStringView replacement)>;

    void parseReplacement(const QString& replacement);
    void findStarts();
    // The first place from `from` to `last` a match may start at.
    qsizetype nextStart(QStringView text, qsizetype from, qsizetype last) const;
    void walk(QStringView text, const std::atomic<bool>* cancel, const TOnChange& onChange) const;
    void replacementOf(QStringView text, const size_t* ovector, QString& out) const;

    std::unique_ptr<pcre2_real_code_16, TCodeFree> FCode;
    std::vector<TPiece> FReplacement;
    // The code units a match can start with, one bit each; empty when any
    // may, or when PCRE2 finds the starts quickly itself.
    std::vector<uint64_t> FStarts;
    mutable std::atomic<int> FChanged{0};
};
