/*
 * Tests the cleaning rules two ways: the default rules run as steps of a text transform, and the
 * rules file that `TCleaningRules::Load` and `SaveSwitches` read and write. The fixture gives each
 * test a fresh temporary directory holding one rules file, which it can write raw bytes to and
 * read back. `Load` creates the file from the defaults when it is missing, and reports each broken
 * line by number and message while loading the rest. When the file cannot be read, `Load` falls
 * back to the defaults. When the file cannot be written, `Load` and `SaveSwitches` throw an error
 * that names the path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "tests/support/QtPrinters.h"
#include "transform/CleaningStep.h"

namespace {

QString Clean(const QString& text)
{
    // Builds one step per default rule and runs them all in one transform. Only the text is
    // returned, so positions are not checked here.
    return TTextTransform(TCleaningStep::StepsFor(TCleaningRules::Defaults())).apply(text).Text;
}

TEST(CleaningRules, DefaultsTakeClutterAndLeaveTheStory)
{
    struct TCase {
        const char16_t* Text;
        const char16_t* Expected;
    };
    // A story line with more than 60 characters on each side of a phrase the clutter rules look
    // for. The whole line must come back unchanged.
    const QString longParagraph = QStringLiteral("　　") + QString(60, u'好') + QStringLiteral("，最新章节") +
                                  QString(60, u'好') + QStringLiteral("。\n");
    // A null `Expected` means the text must come through unchanged. In the blank-line cases,
    // "A\n\n\n\nB" holds three blank lines and becomes "A\n\nB", while "A\n\n\nB" holds only two
    // and is left alone.
    const TCase cases[] = {
        // Lines of sites and their addresses go, line breaks and all.
        {u"　　正文一。\n天才一秒记住本站地址：www.biquge.com\n　　正文二。\n", u"　　正文一。\n　　正文二。\n"},
        {u"　　正文。\nhttps://m.example.la/book/123.html\n", u"　　正文。\n"},
        {u"请访问ＷＷＷ．ｂｉｑｕｇｅ．ｃｏｍ\n正文\n", u"正文\n"},
        {u"biquge 。cc 手机版\n正文\n", u"正文\n"},
        {u"笔趣阁 最快更新\r\n正文\r\n", u"正文\r\n"},
        {u"　　本书由起点中文网首发\n正文\n", u"正文\n"},
        {u"正文\n　　免费阅读", u"正文\n"},
        // The note that a page goes on, and its line when it stood alone.
        {u"　　他转身离开。本章未完，点击下一页继续阅读\n", u"　　他转身离开。\n"},
        {u"本章未完，请点击下一页继续阅读\n正文\n", u"正文\n"},
        {u"正文（本章未完，请翻页）\n", u"正文\n"},
        {u"正文\n本章尚未完结,请点击下一页继续阅读---->>>\r\n下文\r\n", u"正文\n下文\r\n"},
        {u"　　-->>(本章未完，请点击【下一页】继续阅读)\n下文", u"下文"},
        {u"他\u200B说\u00AD：\uFEFF好\u2060\u200C\u200D。\n", u"他说：好。\n"},
        // Three blank lines or more are one; lines of spaces are blank.
        {u"A\n\n\n\nB", u"A\n\nB"},
        {u"A\n\n\nB", u"A\n\n\nB"},
        {u"A\n  \n\t\n\u3000\u3000\n\nB", u"A\n\nB"},
        {u"A\r\n\r\n \r\n\r\nB", u"A\r\n\r\nB"},
        {u"A\r\n\r\n\r\nB", u"A\r\n\r\n\r\nB"},
        {u"\n\n\nA", u"\nA"},
        // Story.
        {u"　　他首发一枪，正中靶心。\n", nullptr},
        {u"　　这个月的首发阵容已经定了。\n", nullptr},
        {u"　　他把网址抄在纸上。\n", nullptr},
        {u"　　“请记住我的话。”\n", nullptr},
        {u"　　他写下 3.14 这个数。\n", nullptr},
        {u"　　本章所记，未完待续。\n", nullptr},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        // The input is streamed into the failure message, so a failing case can be found in the
        // table.
        EXPECT_EQ(Clean(text), c.Expected ? QString::fromUtf16(c.Expected) : text) << text.toStdString();
    }
    // Checked outside the table because this text is built at run time, not written as a literal.
    EXPECT_EQ(Clean(longParagraph), longParagraph);
}

// `FFile` is declared after `FDir`, so `FDir` already exists when `FFile` calls `filePath`;
// swapping these two members would break that.
class CleaningRulesFile : public ::testing::Test {
protected:
    // Opening with `WriteOnly` truncates the file. The path is returned so the call can be passed
    // straight to `Load`.
    QString write(const QByteArray& bytes) const
    {
        QFile file(FFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return FFile;
    }
    QByteArray read() const
    {
        QFile file(FFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir FDir;
    const QString FFile = FDir.filePath(QStringLiteral("CleaningRules.txt"));
};

TEST_F(CleaningRulesFile, MissingFileIsWrittenWithTheDefaults)
{
    const TCleaningRules loaded = TCleaningRules::Load(FFile);
    ASSERT_TRUE(QFile::exists(FFile));
    EXPECT_TRUE(read().startsWith("# 净化规则"));
    EXPECT_TRUE(loaded.Broken.empty());
    const TCleaningRules again = TCleaningRules::Load(FFile);
    EXPECT_EQ(again.Rules, loaded.Rules);
    EXPECT_TRUE(again.Broken.empty());

    std::vector<TCleaningRule> defaults = TCleaningRules::Defaults().Rules;
    ASSERT_EQ(defaults.size(), 4u);
    for (size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(defaults[i].Line, 0);
        EXPECT_TRUE(defaults[i].Enabled);
        EXPECT_GT(loaded.Rules[i].Line, 0);
        defaults[i].Line = loaded.Rules[i].Line;
    }
    EXPECT_EQ(defaults, loaded.Rules);
}

const QByteArray kEdited = "\xEF\xBB\xBF# 我的规则\n"
                           "on\t删广告\t广告\n"
                           "  off \t换括号\t「(.*?)」\t“$1”\\n\r\n"
                           "on\t坏括号\t([\n"
                           "on\t少一项\n"
                           "\n"
                           "maybe\t不知道\tx\ty\n"
                           "on\t多一项\tx\ty\tz\n"
                           "on\t \tx\n"
                           "on\t空的\t\t\n"
                           "on\t没有的组\t(a)\t$2\n"
                           "   # 说明\n"
                           "ON\t大写\tq\tQ";

TEST_F(CleaningRulesFile, BrokenLinesAreToldAndTheRestLoads)
{
    const TCleaningRules rules = TCleaningRules::Load(write(kEdited));
    const std::vector<TCleaningRule> expected = {
        {QStringLiteral("删广告"), QStringLiteral("广告"), QString(), true, 2},
        {QStringLiteral("换括号"), QStringLiteral("「(.*?)」"), QStringLiteral("“$1”\\n"), false, 3},
        {QStringLiteral("大写"), QStringLiteral("q"), QStringLiteral("Q"), true, 13},
    };
    EXPECT_EQ(rules.Rules, expected);
    std::vector<int> lines;
    for (const TCleaningRules::TBroken& broken : rules.Broken) {
        lines.push_back(broken.Line);
        EXPECT_FALSE(broken.Message.isEmpty());
    }
    EXPECT_EQ(lines, (std::vector<int>{4, 5, 7, 8, 9, 10, 11}));
    ASSERT_EQ(rules.Broken.size(), 7u);
    // The message for a bad pattern carries the regular-expression compiler's own text.
    EXPECT_TRUE(rules.Broken[0].Message.contains(QStringLiteral("missing terminating ]")))
        << rules.Broken[0].Message.toStdString();
    EXPECT_TRUE(rules.Broken[2].Message.contains(QStringLiteral("maybe")));
    EXPECT_TRUE(rules.Broken[6].Message.contains(QStringLiteral("$2")));
    // The disabled bracket rule does not run, so "广告「你好」q" becomes "「你好」Q".
    EXPECT_EQ(TTextTransform(TCleaningStep::StepsFor(rules)).apply(u"广告「你好」q").Text, QStringLiteral("「你好」Q"));
}

TEST_F(CleaningRulesFile, SavingSwitchesChangesOnlyTheirWords)
{
    write(kEdited);
    TCleaningRules rules = TCleaningRules::Load(FFile);
    rules.Rules[0].Enabled = false;
    rules.Rules[1].Enabled = true;
    // Only the switch word is rewritten. The spacing around it, the byte-order mark, the "\r\n"
    // and the broken lines stay byte for byte.
    rules.SaveSwitches(FFile);
    QByteArray expected = kEdited;
    expected.replace("on\t删广告", "off\t删广告").replace("  off \t换括号", "  on \t换括号");
    EXPECT_EQ(read(), expected);
    EXPECT_EQ(TCleaningRules::Load(FFile).Rules[1].Enabled, true);

    // Edited meanwhile: the rule is found where it went.
    write("# 新的一行\n" + kEdited);
    rules.Rules[2].Enabled = false;
    rules.SaveSwitches(FFile);
    EXPECT_TRUE(read().endsWith("\noff\t大写\tq\tQ"));
    // The first rule's switch was not touched this time but is written as off again, so every
    // rule's current switch is saved, not only the one just changed.
    EXPECT_TRUE(read().contains("\noff\t删广告\t广告\n"));
}

TEST_F(CleaningRulesFile, FileThatCannotBeReadGivesTheDefaults)
{
    // Making a directory at the file's path makes reading fail.
    ASSERT_TRUE(QDir().mkpath(FFile));
    const TCleaningRules rules = TCleaningRules::Load(FFile);
    EXPECT_EQ(rules.Rules, TCleaningRules::Defaults().Rules);
    ASSERT_EQ(rules.Broken.size(), 1u);
    EXPECT_EQ(rules.Broken[0].Line, 0);
    EXPECT_TRUE(rules.Broken[0].Message.contains(QDir::toNativeSeparators(FFile)));
}

TEST_F(CleaningRulesFile, FileThatCannotBeWrittenIsNamed)
{
    const QString nowhere = FDir.filePath(QStringLiteral("missing/CleaningRules.txt"));
    // `Load` fails here because it tries to write the defaults into a directory that does not
    // exist.
    for (const auto& save : std::vector<std::function<void()>>{
             [&] { TCleaningRules::Load(nowhere); },
             [&] { TCleaningRules::Defaults().SaveSwitches(nowhere); },
         }) {
        try {
            save();
            // Reached only when the call returns without throwing.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(nowhere))) << e.what();
        }
    }
}

} // namespace
