/*
 * Tests chapter detection and the rules behind it. TChapterRules turns "name = regex" lines into
 * rules and errors, and also reads and writes them as a file. TChapterFinder runs the rules over a
 * text and returns a TChapterList holding the winning rule's name, the chapters' titles and
 * positions, and a line count. Each case builds a text of headings, each followed by filler
 * paragraphs, and checks which rule wins and which lines count as headings. Further tests cover
 * mixed breaks, the rate above which a rule is passed over, cancellation, runaway backtracking and
 * ChapterAt lookup.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/TempAppDir.h"
#include "view/text/ChapterFinder.h"
#include "view/text/ChapterRules.h"

namespace {

// Each count adds one indented line of narrative ending in LF.
QString Paragraphs(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("　　他抬头看了看天色，心里想着明日还要赶路，便早早歇下了。\n");
    }
    return text;
}

QStringList Titles(const TChapterList& list)
{
    QStringList titles;
    for (const TChapter& chapter : list.Chapters) {
        titles << chapter.Title;
    }
    return titles;
}

// Uses the default rules. A non-empty chosen names a rule to apply even where the finder would
// pass over it.
TChapterList FindWithDefaults(const QString& text, const QString& chosen = QString())
{
    return TChapterFinder(TChapterRules::Defaults().Rules).Find(text, chosen);
}

struct FinderCase {
    const char* name;
    QStringList headings;   // each followed by a few paragraphs
    const char* rule;       // expected rule, empty for none
    QStringList expected;   // expected titles
};

} // namespace

TEST(ChapterFinderTest, FindsTheHeadingsOfCommonConventions)
{
    // Forty-three characters: 第一章 followed by forty copies of one character, over the
    // forty-character limit for a heading.
    const QString longFirst = QStringLiteral("第一章") + QString(40, QChar(0x5b57));
    const std::vector<FinderCase> cases = {
        {"chinese and arabic numerals, volumes, prologue",
         {"楔子", "第一卷 风起", "第一章 少年", "第2章 远行", "第十二回　归来", "番外一 旧事", "后记"},
         "第N章",
         {"楔子", "第一卷 风起", "第一章 少年", "第2章 远行", "第十二回　归来", "番外一 旧事", "后记"}},
        {"english chapters", {"Chapter 1 The Road", "CHAPTER 2", "chapter XII: End"}, "Chapter N",
         {"Chapter 1 The Road", "CHAPTER 2", "chapter XII: End"}},
        {"numbered titles", {"1、出发", "2. 山路", "３．夜宿"}, "数字标题", {"1、出发", "2. 山路", "３．夜宿"}},
        {"chinese numbered titles", {"一、出发", "二、山路"}, "中文数字标题", {"一、出发", "二、山路"}},
        {"a single heading is no table of contents", {"第一章 开始"}, "", {}},
        {"titles alone between blank lines are not enough", {"出发", "山路", "夜宿"}, "", {}},
        {"a heading longer than forty characters is a paragraph", {longFirst, "第二章 甲", "第三章 乙"}, "第N章",
         {"第二章 甲", "第三章 乙"}},
    };
    // Every heading is followed by six paragraphs. The text at each found position, trimmed, must
    // begin with that chapter's title.
    for (const FinderCase& c : cases) {
        QString text;
        for (const QString& heading : c.headings) {
            text += heading + u'\n' + Paragraphs(6);
        }
        const TChapterList found = FindWithDefaults(text);
        EXPECT_EQ(found.RuleName, QString::fromUtf8(c.rule)) << c.name;
        EXPECT_EQ(Titles(found), c.expected) << c.name;
        for (const TChapter& chapter : found.Chapters) {
            EXPECT_TRUE(text.mid(chapter.Position).trimmed().startsWith(chapter.Title)) << c.name;
        }
    }
}

TEST(ChapterFinderTest, PositionsFollowEveryLineBreakAndIndent)
{
    // Chapter one comes after a CR LF and sits behind an ideographic-space indent. Chapter two
    // comes after CR LF lines and ends with a lone CR. Chapter three comes after blank lines.
    // Positions must account for each kind of break.
    const QString crlf = QStringLiteral("正文\r\n").repeated(6);
    const QString cr = QStringLiteral("正文\r").repeated(6);
    // The last lone CR and the first LF after it form a single CR LF break.
    const QString text = QStringLiteral("简介\r\n　　第一章 甲\r\n") + crlf + QStringLiteral("第二章 乙\r") + cr
        + QStringLiteral("\n\n第三章 丙");
    const TChapterList found = FindWithDefaults(text);
    ASSERT_EQ(Titles(found), (QStringList{"第一章 甲", "第二章 乙", "第三章 丙"}));
    // Each at the start of its line, where the view's line starts too.
    EXPECT_EQ(found.Chapters[0].Position, text.indexOf(QStringLiteral("　　第一章")));
    EXPECT_EQ(found.Chapters[1].Position, text.indexOf(QStringLiteral("第二章")));
    EXPECT_EQ(found.Chapters[2].Position, text.indexOf(QStringLiteral("第三章")));
    EXPECT_EQ(found.TextLines, 16);
}

// Twenty numbered lines, with a paragraph after every fourth, make twenty headings among
// twenty-five lines, well above one in five.
TEST(ChapterFinderTest, ARuleMatchingMoreThanOneLineInFiveIsPassedOverUnlessChosen)
{
    // A numbered list of short lines: every line looks like a numbered title.
    QString text;
    for (int i = 1; i <= 20; ++i) {
        text += QStringLiteral("%1. 第%1条规定\n").arg(i);
        if (i % 4 == 0) {
            text += Paragraphs(1);
        }
    }
    EXPECT_TRUE(FindWithDefaults(text).Chapters.isEmpty());
    // Once the rule is chosen by name, the same text yields all twenty lines as chapters.
    const TChapterList chosen = FindWithDefaults(text, QStringLiteral("数字标题"));
    EXPECT_EQ(chosen.RuleName, QStringLiteral("数字标题"));
    EXPECT_EQ(chosen.Chapters.size(), 20);
}

TEST(ChapterFinderTest, TheSharedCorpusHasItsFiftyChapters)
{
    QFile file(QStringLiteral(READER_CORPUS_DIR "/sample.utf8.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TChapterList found = FindWithDefaults(QString::fromUtf8(file.readAll()));
    EXPECT_EQ(found.RuleName, QStringLiteral("第N章"));
    ASSERT_EQ(found.Chapters.size(), 50);
    EXPECT_EQ(found.Chapters.front().Title, QStringLiteral("第1章 欲出未出光辣"));
    EXPECT_EQ(found.Chapters.front().Position, 0);
}

TEST(ChapterFinderTest, CancellingGivesNoChapters)
{
    // Cancel is already set when Find is called, so even this long text yields neither chapters
    // nor a rule name.
    const QString text = QStringLiteral("第一章\n") + Paragraphs(20000) + QStringLiteral("第二章\n");
    std::atomic<bool> cancel{true};
    const TChapterList found = TChapterFinder(TChapterRules::Defaults().Rules).Find(text, {}, &cancel);
    EXPECT_TRUE(found.Chapters.isEmpty());
    EXPECT_TRUE(found.RuleName.isEmpty());
}

TEST(ChapterFinderTest, ChapterAtFindsTheChapterHoldingAPosition)
{
    // Chapters start at 10, 20 and 30. A position before the first gives -1, each start belongs to
    // its own chapter, and 35 falls in the last one.
    const QList<TChapter> chapters = {{10, "a"}, {20, "b"}, {30, "c"}};
    const std::vector<std::pair<int, int>> cases = {{0, -1}, {9, -1}, {10, 0}, {19, 0}, {20, 1}, {35, 2}};
    for (const auto& [position, chapter] : cases) {
        EXPECT_EQ(TChapterFinder::ChapterAt(chapters, position), chapter) << position;
    }
    EXPECT_EQ(TChapterFinder::ChapterAt({}, 5), -1);
}

TEST(ChapterRulesTest, BrokenRulesAreReportedAndSkipped)
{
    // Comments and blank lines are skipped. A bad pattern, a line with no '=' and a line with an
    // empty name each add an error. Only the first '=' splits name from pattern, so ^a=b$ stays
    // whole.
    const TChapterRules rules = TChapterRules::Parse(QStringLiteral(
        "# 注释\n\n好规则 = ^第\\d+章\n坏括号 = ^(第\n没有等号\n = ^x\n等号在式里 = ^a=b$\n"));
    QStringList names;
    for (const TChapterRule& rule : rules.Rules) {
        names << rule.Name;
    }
    EXPECT_EQ(names, (QStringList{"好规则", "等号在式里"}));
    ASSERT_EQ(rules.Errors.size(), 3);
    EXPECT_TRUE(rules.Errors[0].contains(QStringLiteral("坏括号"))) << rules.Errors[0].toStdString();
    EXPECT_TRUE(rules.Errors[1].contains(QStringLiteral("第 5 行"))) << rules.Errors[1].toStdString();
    EXPECT_TRUE(rules.Rules[1].Pattern.match(QStringLiteral("a=b")).hasMatch());
    EXPECT_TRUE(TChapterRules::Defaults().Errors.isEmpty());
}

// The first branch backtracks in 2^n ways over n a's before the 'b'; at
// forty the scan of a book would not end. Twenty take a million steps, past
// the limit: such a line is no heading, though the second branch would match
// it in the end, and the next rule still finds the chapters.
TEST(ChapterRulesTest, APatternThatBacktracksWithoutEndMatchesNoLine)
{
    const TChapterRules rules = TChapterRules::Parse(QStringLiteral("回溯 = ^(a+)+$|b$\n第N章 = ^第\\d+章\n"));
    ASSERT_EQ(rules.Rules.size(), 2);
    QString text;
    for (int chapter = 1; chapter <= 3; ++chapter) {
        // Every chapter heading is followed by twenty a's and a b, the line that sets the first
        // branch backtracking.
        text += QStringLiteral("第%1章\n").arg(chapter) + QString(20, u'a') + QStringLiteral("b\n") + Paragraphs(20);
    }
    const TChapterFinder finder(rules.Rules);
    EXPECT_TRUE(finder.Find(text, QStringLiteral("回溯")).Chapters.isEmpty());
    const TChapterList found = finder.Find(text);
    EXPECT_EQ(found.RuleName, QStringLiteral("第N章"));
    EXPECT_EQ(Titles(found), (QStringList{"第1章", "第2章", "第3章"}));
}

TEST(ChapterRulesTest, TheFileIsWrittenWithTheDefaultsAndThenReadAsTheUserEditedIt)
{
    TempAppDir dir;
    const QString name = dir.file(QStringLiteral("ChapterRules.txt"));
    // Loading a missing file writes the default text there and returns the default rules.
    const TChapterRules first = TChapterRules::Load(name);
    EXPECT_EQ(first.Rules.size(), TChapterRules::Defaults().Rules.size());
    EXPECT_EQ(QString::fromUtf8(dir.read(QStringLiteral("ChapterRules.txt"))), TChapterRules::DefaultText());

    // A user's edit replaces the defaults entirely, so only the one rule remains.
    dir.write(QStringLiteral("ChapterRules.txt"), QStringLiteral("节 = ^§\\d+\n").toUtf8());
    const TChapterRules edited = TChapterRules::Load(name);
    ASSERT_EQ(edited.Rules.size(), 1);
    EXPECT_EQ(edited.Rules[0].Name, QStringLiteral("节"));

    // A folder where the file should be: the defaults, and a word about it.
    const QString folder = dir.file(QStringLiteral("Folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const TChapterRules unreadable = TChapterRules::Load(folder);
    EXPECT_EQ(unreadable.Rules.size(), TChapterRules::Defaults().Rules.size());
    ASSERT_EQ(unreadable.Errors.size(), 1);
    EXPECT_TRUE(unreadable.Errors[0].contains(folder));
}
