#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/BackgroundTask.h"
#include "view/text/ChapterFinder.h"
#include "view/text/ChapterRules.h"

// The chapters of the book on show. They are found on a thread of their
// own, so the first page never waits for them; until they are found the list is
// empty, and a new book cancels the old one's scan. Changed says the list
// was found or emptied.
class TBookChapters : public QObject {
    Q_OBJECT
public:
    explicit TBookChapters(QObject* parent = nullptr);

    // Where the rules are kept; read at the first scan and then kept.
    void SetRulesFile(const QString& fileName);
    QStringList RuleNames();

    // `chosenRule` is the reader's choice for this book, empty for the
    // first rule that fits.
    void Scan(const QString& text, const QString& chosenRule);
    void Clear();

    bool Scanning() const { return FTask.Running() || FPending; }
    const TChapterList& List() const { return FList; }
    const QList<TChapter>& Chapters() const { return FList.Chapters; }
    const QString& ChosenRule() const { return FChosenRule; }

    // The chapter holding `position`, -1 before the first.
    int ChapterAt(int position) const;
    // The chapter a reader at `position` goes to with next and previous:
    // the one after the current, or the one before it. -1 when none.
    int NextChapter(int position) const;
    int PreviousChapter(int position) const;

signals:
    void Changed();
    // Broken rules, said once per program run so a user who edits the
    // file learns what is wrong without a box for every book.
    void RulesBroken(const QStringList& errors);

private:
    const TChapterRules& Rules();

    TBackgroundTask FTask;
    QString FRulesFile;
    std::optional<TChapterRules> FRules;
    TChapterList FList;
    QString FChosenRule;
    bool FPending = false;
};
