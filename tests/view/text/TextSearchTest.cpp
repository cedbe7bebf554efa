/*
 * Tests that TTextSearch::FindAll finds the same case-insensitive hits as repeated find-next,
 * hands them over in batches with the first hit alone, and stops on a set cancel flag. It also
 * tests which strings IsCaseless accepts, and that TBackgroundTask delivers posted results on the
 * owner's thread while a replaced job's result is dropped.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "tests/support/WaitFor.h"
#include "platform/BackgroundTask.h"
#include "view/text/TextSearch.h"

namespace {

// What the find dialog's search would visit, one find-next after another.
QList<int> Reference(QStringView text, const QString& what)
{
    QList<int> hits;
    // Each search restarts one past the previous hit, not past its end, so overlapping hits count:
    // "aaaa" for "aa" gives 0, 1 and 2.
    for (qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(what, at + 1, Qt::CaseInsensitive)) {
        hits.append(static_cast<int>(at));
    }
    return hits;
}

// Joins every batch in the order given; batches, when passed, receives the number of callback
// calls, and FindAll must report a full, uncancelled run.
QList<int> All(QStringView text, const QString& what, int* batches = nullptr)
{
    QList<int> hits;
    int count = 0;
    EXPECT_TRUE(TTextSearch::FindAll(text, what, [&](const QList<int>& batch) {
        hits += batch;
        ++count;
    }));
    if (batches) {
        *batches = count;
    }
    return hits;
}

} // namespace

TEST(TextSearchTest, FindsWhatFindNextFindsInEveryCase)
{
    // Long enough that hits straddle the slices the search works in.
    QString big;
    // The size counts UTF-16 units, so the loop stops at the first repeat reaching 700 * 1024 of
    // them.
    while (big.size() < 700 * 1024) {
        big += QStringLiteral("萧炎望着Xiao Yan的背影，ＡＢ萧炎kelvin\u212A萧");
    }
    const std::vector<std::pair<QString, QString>> cases = {
        {big, QStringLiteral("萧炎")},
        {big, QStringLiteral("xiao")},
        {big, QStringLiteral("K")},         // the Kelvin sign folds to k
        {big, QStringLiteral("ａｂ")},       // full-width letters have cases too
        {big, QStringLiteral("炎萧")},       // only across the repeats
        {QStringLiteral("aaaa"), QStringLiteral("aa")},
        {QStringLiteral("短"), QStringLiteral("短文")},
        {QString(), QStringLiteral("x")},
    };
    for (const auto& [text, what] : cases) {
        EXPECT_EQ(All(text, what), Reference(text, what)) << what.toStdString();
    }
    // An empty search string yields no hits at all.
    EXPECT_TRUE(All(big, QString()).isEmpty());
}

TEST(TextSearchTest, TheFirstHitComesAloneAndACancelStops)
{
    // Two million filler characters put the only hit far behind any first batch.
    const QString text = QString(2 * 1024 * 1024, QChar(u'字')) + QStringLiteral("萧炎");
    const QString withEarly = QStringLiteral("萧炎") + text;
    QList<QList<int>> batches;
    ASSERT_TRUE(TTextSearch::FindAll(withEarly, QStringLiteral("萧炎"),
                                     [&](const QList<int>& batch) { batches.append(batch); }));
    // The hit at offset 0 must arrive as a batch of its own, ahead of the late one.
    ASSERT_GE(batches.size(), 2);
    EXPECT_EQ(batches[0], QList<int>{0});

    // With cancel already set, FindAll returns false and never calls back.
    std::atomic<bool> cancel{true};
    bool called = false;
    EXPECT_FALSE(TTextSearch::FindAll(text, QStringLiteral("萧炎"), [&](const QList<int>&) { called = true; },
                                      &cancel));
    EXPECT_FALSE(called);
}

TEST(TextSearchTest, CaselessTextIsRecognised)
{
    // Han characters, digits and punctuation have no case.
    EXPECT_TRUE(TTextSearch::IsCaseless(QStringLiteral("萧炎，123！")));
    for (const QString& cased : {QStringLiteral("萧a"), QStringLiteral("Ｋ"), QStringLiteral("\u212A"),
                                 QStringLiteral("é"), QStringLiteral("Σ")}) {
        EXPECT_FALSE(TTextSearch::IsCaseless(cased)) << cased.toStdString();
    }
}

TEST(BackgroundTaskTest, ResultsArriveOnTheOwnersThreadAndACancelledJobsAreDropped)
{
    TBackgroundTask task;
    QStringList delivered;
    std::atomic<bool> firstStarted{false};
    // This job runs until cancelled and then posts "old" regardless.
    task.Start([&](const std::atomic<bool>& cancel, const TBackgroundTask::Post& post) {
        firstStarted = true;
        while (!cancel.load()) {
            QThread::msleep(1);
        }
        post([&] { delivered << QStringLiteral("old"); });
    });
    // Waiting for the start ensures the second Start meets a running job.
    ASSERT_TRUE(WaitFor([&] { return firstStarted.load(); }, 5000));
    Qt::HANDLE ownerThread = QThread::currentThreadId();
    Qt::HANDLE deliveredOn = nullptr;
    task.Start([&](const std::atomic<bool>&, const TBackgroundTask::Post& post) {
        post([&] {
            delivered << QStringLiteral("new");
            deliveredOn = QThread::currentThreadId();
        });
    });
    ASSERT_TRUE(WaitFor([&] { return !delivered.isEmpty(); }, 5000));
    // Lets a late post from the first job be delivered, so the check below would see it.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, QStringList{"new"});
    EXPECT_EQ(deliveredOn, ownerThread);
    // The job posts before it returns, so its result may arrive first.
    EXPECT_TRUE(WaitFor([&] { return !task.Running(); }, 5000));
}
