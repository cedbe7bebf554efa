#pragma once

#include <QString>
#include <QStringView>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "transform/ShownText.h"
#include "transform/TextStep.h"

// The steps between the text of a file and the text shown: a script
// conversion and the cleaning rules, in the order given. Without steps the
// text is shown as it is and nothing is done to it.
class TTextTransform {
public:
    using TSteps = std::vector<std::shared_ptr<const TTextStep>>;

    TTextTransform() = default;
    explicit TTextTransform(TSteps steps);

    // A stretch made on one thread at a time: small, since every stretch in
    // the making holds a copy of itself for each step; and how far a cut
    // between stretches is looked for.
    static constexpr qsizetype Stretch = 256 * 1024;
    static constexpr qsizetype CutReach = 64 * 1024;

    bool isIdentity() const { return FSteps.empty(); }

    // Every step over `lines`, which end where a line ends.
    TShownText apply(QStringView lines) const;

    // A first look: the lines around `position` as they will be shown, the
    // rest as the file has it, so that the page there can be painted at
    // once. Takes `source` over to spare a copy of a book.
    TShownText around(QString source, int position) const;
    // The whole of what around() made, in stretches of lines on two
    // threads; nothing once `cancel` is set.
    std::optional<TShownText> complete(const TShownText& first, const std::atomic<bool>& cancel) const;

    // Where a stretch may end: after a line break, before a line that is
    // not blank, so a run of blank lines is never cut in two. The text's
    // end when there is none within `reach` characters of `at`.
    static qsizetype CutAfter(QStringView text, qsizetype at, qsizetype reach);
    // The last such place at or before `at`; `at` itself when there is none
    // within `reach`.
    static qsizetype CutBefore(QStringView text, qsizetype at, qsizetype reach);

private:
    struct TStretch {
        qsizetype Start;
        qsizetype End;
        bool Done; // the window of the first look, made already
    };
    // The stretches of a first look in order; the window is taken as it is.
    static std::vector<TStretch> StretchesOf(const TShownText& first);

    class TStretchMaker {
    public:
        TStretchMaker(const TTextTransform& transform, const TShownText& first);
        ~TStretchMaker();
        size_t count() const { return FStretches.size(); }
        // Stretch `index` once made, in turn; none once `cancel` is set.
        std::optional<TShownText> take(size_t index, const std::atomic<bool>& cancel);

    private:
        void work();
        TShownText make(const TStretch& stretch) const;

        const TTextTransform& FTransform;
        const TShownText& FFirst;
        const std::vector<TStretch> FStretches;
        std::vector<std::optional<TShownText>> FMade;
        std::mutex FMutex;
        std::condition_variable FChanged;
        size_t FNext = 0;
        size_t FTaken = 0;
        bool FStop = false;
        std::exception_ptr FFailure;
        std::vector<std::thread> FWorkers;
    };

    TSteps FSteps;
};
