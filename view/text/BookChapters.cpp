/*
 * Keeps the book's chapter list and the rules that find it, loaded on first use. Scan empties the
 * list and runs the finder on the background task; its result, handed to post, replaces the list
 * and emits Changed. Clear cancels any scan.
 */
#include "view/text/BookChapters.h"

TBookChapters::TBookChapters(QObject* parent)
    : QObject(parent)
{
}

void TBookChapters::SetRulesFile(const QString& fileName)
{
    FRulesFile = fileName;
    // The next Rules() call reads the new file.
    FRules.reset();
}

const TChapterRules& TBookChapters::Rules()
{
    if (!FRules) {
        FRules = FRulesFile.isEmpty() ? TChapterRules::Defaults() : TChapterRules::Load(FRulesFile);
        if (!FRules->Errors.isEmpty()) {
            emit RulesBroken(FRules->Errors);
        }
    }
    return *FRules;
}

QStringList TBookChapters::RuleNames()
{
    QStringList names;
    for (const TChapterRule& rule : Rules().Rules) {
        names << rule.Name;
    }
    return names;
}

void TBookChapters::Scan(const QString& text, const QString& chosenRule)
{
    Clear();
    FChosenRule = chosenRule;
    // Stays true until the posted result lands, so Scanning() covers the gap after the task ends.
    FPending = true;
    // The finder and the text are the job's own copies; the text shares
    // the view's characters until one of them changes.
    FTask.Start([this, finder = TChapterFinder(Rules().Rules), text, chosenRule](
                    const std::atomic<bool>& cancel, const TBackgroundTask::Post& post) {
        TChapterList list = finder.Find(text, chosenRule, &cancel);
        // A cancelled scan posts nothing, leaving the list as Clear left it.
        if (cancel.load()) {
            return;
        }
        post([this, list = std::move(list)]() mutable {
            FList = std::move(list);
            FPending = false;
            emit Changed();
        });
    });
}

void TBookChapters::Clear()
{
    FTask.Cancel();
    FPending = false;
    FChosenRule.clear();
    if (!FList.Chapters.isEmpty() || !FList.RuleName.isEmpty()) {
        FList = {};
        emit Changed();
    }
}

int TBookChapters::ChapterAt(int position) const
{
    return TChapterFinder::ChapterAt(FList.Chapters, position);
}

int TBookChapters::NextChapter(int position) const
{
    const int next = ChapterAt(position) + 1;
    // With three chapters, a position in the last gives 2 + 1 = 3, not below 3, so -1.
    return next < FList.Chapters.size() ? next : -1;
}

int TBookChapters::PreviousChapter(int position) const
{
    const int current = ChapterAt(position);
    return current > 0 ? current - 1 : -1;
}
