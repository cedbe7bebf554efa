// The short soak: one window reads a run of books every way a person
// does, each step checked, and its memory must level off. The long run is
// bench/soak_bench.cpp.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/reader/MainFormFixture.h"
#include "tests/reader/MainFormSoak.h"
#include "tests/support/Sanitizer.h"

namespace {

// Memory is compared with what it was after the first books, once the
// glyphs of most of the corpus have been drawn.
constexpr int kSettleOpens = 50;
// AddressSanitizer holds freed memory back in quarantine, so resident
// memory says nothing there: its run checks the steps only, and is short.
constexpr int kOpens = kAddressSanitized ? 21 : 120;
constexpr double kAllowedGrowth = 0.10;
// Up to about 800 KB: big enough that keeping each book's text after it is
// closed would grow memory beyond the allowance within the run. The
// sanitized run needs no such books.
constexpr qsizetype kShortestBook = 20;
constexpr qsizetype kLongestBook = kAddressSanitized ? 40000 : 400000;

} // namespace

using MainFormSoakTest = MainFormTest;

TEST_F(MainFormSoakTest, BookAfterBookEveryStepWorksAndMemoryLevelsOff)
{
    const soak::TCorpus corpus(QStringLiteral(READER_CORPUS_DIR "/sample.utf8.txt"));
    ASSERT_FALSE(corpus.IsEmpty());
    soak::TWindowSoak run(*form, app.file("books/"), corpus);
    long settledKb = 0;
    for (const soak::TBookPlan& plan : soak::PlanBooks(kOpens, kShortestBook, kLongestBook)) {
        const QStringList problems = run.Exercise(plan);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        if (plan.Index + 1 == kSettleOpens) {
            run.Rest();
            settledKb = soak::SettledResidentKb();
        }
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
    if (kAddressSanitized) {
        return;
    }
    run.Rest();
    const long endKb = soak::SettledResidentKb();
    ASSERT_GT(settledKb, 0);
    std::printf("resident %ld KiB after %d books, %ld KiB after %d, opening %.1f ms on average\n", settledKb,
                kSettleOpens, endKb, kOpens, run.OpenMs() / run.Opens());
    EXPECT_LE(double(endKb), double(settledKb) * (1 + kAllowedGrowth))
        << "resident " << settledKb << " KiB after " << kSettleOpens << " books, " << endKb << " KiB after "
        << kOpens;
}
