#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <random>

#include "transform/CleaningStep.h"
#include "tests/support/QtPrinters.h"
#include "tests/transform/ShownTextChecks.h"
#include "transform/ScriptConverter.h"

namespace {

QString Apply(const TCleaningStep& step, QStringView text)
{
    QString out;
    TPositionMap::TBuilder map;
    step.apply(text, out, map);
    EXPECT_EQ(map.sourceLength(), text.size());
    EXPECT_EQ(map.shownLength(), out.size());
    return out;
}

// Also checks that lines left as they are may be left out, and only then.
QString Apply(const QString& pattern, const QString& replacement, QStringView text)
{
    const TCleaningStep step({QStringLiteral("r"), pattern, replacement});
    const QString out = Apply(step, text);
    QString after = QStringLiteral("前");
    TPositionMap::TBuilder afterMap;
    if (step.applyChanged(text, after, afterMap)) {
        EXPECT_EQ(after, QStringLiteral("前") + out);
        EXPECT_EQ(afterMap.sourceLength(), text.size());
    } else {
        EXPECT_EQ(out, text);
        EXPECT_EQ(after, QStringLiteral("前"));
        EXPECT_EQ(afterMap.sourceLength(), 0);
    }
    return out;
}

TEST(CleaningStep, ReplacesMatchesAsWritten)
{
    struct TCase {
        const char* Pattern;
        const char* Replacement;
        const char* Text;
        const char* Expected;
    };
    const TCase cases[] = {
        {R"((\d+)-(\d+))", "$2-$1", "12-34 5-6", "34-12 6-5"},
        {R"(第(\S+)章)", "【$0】", "第三章 起", "【第三章】 起"},
        {"(a)|(b)", "[$2]", "ab", "[][b]"},
        {"x", R"($$\t\\)", "x", "$\t\\"},
        {"x", R"($x\q)", "x", "$x\\q"},
        {"。", R"(。\n)", "一。二。", "一。\n二。\n"},
        {"(?<=。)", R"(\n)", "一。二。", "一。\n二。\n"},
        // Empty matches move on by a whole character, and never between
        // the two halves of a line break.
        {"x*", "-", "axb", "-a--b-"},
        {"x*", "-", "😀", "-😀-"},
        {"^", "> ", "a\r\nb\n", "> a\r\n> b\n"},
        {"$", "|", "a\r\nb", "a|\r\nb|"},
        // ^ and $ are the ends of every line, "\r\n" ones too.
        {"^第.+章$", "*", "第一章\r\n正文\r\n第二章\n", "*\r\n正文\r\n*\n"},
        {"^(.+)$", "[$1]", "一\r\n二", "[一]\r\n[二]"},
        // Patterns PCRE2 would try at every character, tried only at those
        // a match can start with: other cases, other planes, look-aheads.
        {R"([\x{200B}\x{FEFF}]+)", "", "a\u200B\u200Bb\uFEFFc", "abc"},
        {"(?i)ｗｗｗ|http", "*", "HTTP和ＷＷＷ和www", "*和*和www"},
        {R"(\d+(?=章))", "#", "第12章 3节", "第#章 3节"},
        {"𠀀+", "-", "a𠀀𠀀b", "a-b"},
        {R"([^\x{4E00}-\x{9FFF}\s]+)", "", "中a文b1字 😀", "中文字 "},
        {"x*y", "-", "axxyby", "a-b-"},
        // Nothing to change: no match, or a match put back as it was.
        {"未完", "", "正文照旧", "正文照旧"},
        {"(正)", "$1", "正文", "正文"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Apply(QString::fromUtf8(c.Pattern), QString::fromUtf8(c.Replacement), QString::fromUtf8(c.Text)),
                  QString::fromUtf8(c.Expected))
            << c.Pattern << " " << c.Text;
    }
}

TEST(CleaningStep, RefusesWhatCannotWork)
{
    const auto message = [](const char* pattern, const char* replacement) {
        try {
            const TCleaningStep step({QStringLiteral("r"), QString::fromUtf8(pattern), QString::fromUtf8(replacement)});
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_TRUE(message("([", "").contains(QStringLiteral("missing terminating ]"))) << message("([", "").toStdString();
    EXPECT_TRUE(message("(a)", "$2").contains(QStringLiteral("$2"))) << message("(a)", "$2").toStdString();
    EXPECT_TRUE(message("(a)", "$1$0").isEmpty());
}

// A book may hold a stray half of a surrogate pair, which PCRE2 refuses:
// the rest is still cleaned, and the stray unit is still shown.
TEST(CleaningStep, CleansAroundLoneSurrogates)
{
    const QString lone = QString(QChar(0xDC00));
    const QString ad = QStringLiteral("广告") + lone + QStringLiteral("\n正文\n");
    EXPECT_EQ(Apply(QStringLiteral("^广告.*\\n"), QString(), ad), QStringLiteral("正文\n"));
    EXPECT_EQ(Apply(QStringLiteral("(正文.)"), QStringLiteral("[$1]"), QStringLiteral("正文") + lone),
              QStringLiteral("[正文") + lone + QStringLiteral("]"));
}

template <class TFunction>
double Seconds(TFunction&& function)
{
    const auto start = std::chrono::steady_clock::now();
    function();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Patterns that backtrack without end leave the text as it is from where
// they got stuck, soon.
TEST(CleaningStep, RunawayPatternsKeepTheRestAndFinishSoon)
{
    const TCleaningStep stuck({QStringLiteral("r"), QStringLiteral("x|(a+)+$"), QStringLiteral("y")});
    const QString run = QString(5000, u'a') + QStringLiteral("b\nx\n");
    QString out;
    EXPECT_LT(Seconds([&] { out = Apply(stuck, QStringLiteral("x") + run); }), 2.0);
    EXPECT_EQ(out, QStringLiteral("y") + run);

    // Just below the limit at every place, which would take about a minute
    // here: the stretch's time budget stops it.
    QString lines;
    for (int i = 0; i < 20000; ++i) {
        lines += QString(18, u'a') + QStringLiteral("b\n");
    }
    lines += QStringLiteral("x\n");
    EXPECT_LT(Seconds([&] { out = Apply(stuck, lines); }), 5.0);
    EXPECT_EQ(out, lines);
}

// What web-novel files carry between the lines of the story.
const char16_t* const kClutter[] = {
    u"\n\n天才一秒记住本站地址：www.biquge.com 最快更新！\n\n",
    u"https://m.example.la/book/12/345.html\r\n",
    u"　　（本章未完，请翻页）\n",
    u"\n\n　\n \t\n\n",
    u"\r\n\r\n\r\n\r\n",
    u"\u200B\uFEFF",
    u"　　笔趣阁　免费阅读\n\n\n\n",
};

// The corpus in the simplified script, cluttered at random line starts.
QString ClutteredBook()
{
    QString text = Corpus();
    std::mt19937 random(7);
    for (int i = 0; i < 1500; ++i) {
        const qsizetype at = text.indexOf(u'\n', qsizetype(random() % text.size()));
        if (at >= 0) {
            text.insert(at + 1, QString::fromUtf16(kClutter[random() % std::size(kClutter)]));
        }
    }
    return text;
}

TTextTransform SimplifyAndClean()
{
    TTextTransform::TSteps steps{TScriptConverter::For(TScript::Simplified)};
    for (auto& step : TCleaningStep::StepsFor(TCleaningRules::Defaults())) {
        steps.push_back(std::move(step));
    }
    return TTextTransform(std::move(steps));
}

// The first look and the whole made from it in stretches are what one pass
// over the book makes, positions included.
// What matches empty after a stretch's closing line break belongs to the
// next stretch's first line: made once, as in one pass over the book.
TEST(CleaningStep, EmptyMatchesAtACutAreMadeOnce)
{
    const QString book = QStringLiteral("a\nbb\n\nc\n");
    for (const char* pattern : {"$", "", "x*", "(a*)*"}) {
        const TCleaningStep step({QStringLiteral("r"), QString::fromUtf8(pattern), QStringLiteral("X")});
        const QString whole = Apply(step, book);
        for (qsizetype cut = book.indexOf(u'\n') + 1; cut > 0 && cut < book.size();
             cut = book.indexOf(u'\n', cut) + 1) {
            EXPECT_EQ(Apply(step, QStringView(book).left(cut)) + Apply(step, QStringView(book).mid(cut)), whole)
                << pattern << " cut at " << cut;
        }
    }
}

TEST(CleaningStep, WholeMadeInStretchesIsOnePassOverTheBook)
{
    const QString book = ClutteredBook();
    const TTextTransform transform = SimplifyAndClean();
    const TShownText expected = transform.apply(book);
    ASSERT_LT(expected.Text.size(), book.size());
    // The first look starts 4 KiB before the place, at a line start: there
    // an advertisement between blank lines, and a run of blank lines with
    // spaces in some.
    const auto placeBefore = [&](const char16_t* clutter) {
        return static_cast<int>(book.indexOf(clutter, book.size() / 3) + 2 + 4 * 1024);
    };
    const int last = static_cast<int>(book.size() - 30000);
    for (const int place : {placeBefore(u"\n\n天才一秒"), placeBefore(u"\n\n　\n"), last}) {
        SCOPED_TRACE(place);
        const TShownText first = transform.around(book, place);
        ASSERT_TRUE(first.isPartial());
        const std::atomic<bool> cancel{false};
        const std::optional<TShownText> whole = transform.complete(first, cancel);
        ASSERT_TRUE(whole);
        ExpectSameShownText(*whole, expected, static_cast<int>(book.size()), 499);
    }
}

TEST(CleaningStep, PositionsLandOnTheSameSentence)
{
    const QString book = QStringLiteral("　　第一句。\n笔趣阁 www.biquge.la\n\n\n\n\n　　第二\u200B句。\n"
                                        "　　第三句。本章未完，点击下一页继续阅读\n　　第四句。");
    const TShownText shown = TTextTransform(TCleaningStep::StepsFor(TCleaningRules::Defaults())).apply(book);
    ASSERT_EQ(shown.Text, QStringLiteral("　　第一句。\n\n　　第二句。\n　　第三句。\n　　第四句。"));
    for (const QString& sentence : {QStringLiteral("第一句"), QStringLiteral("句。\n　　第三"),
                                    QStringLiteral("第三句"), QStringLiteral("第四句")}) {
        const int source = static_cast<int>(book.indexOf(sentence));
        const int at = shown.toShown(source);
        EXPECT_TRUE(QStringView(shown.Text).mid(at).startsWith(sentence)) << sentence.toStdString();
        EXPECT_EQ(shown.toSource(at), source) << sentence.toStdString();
    }
    // Inside a removed line: the first character kept after it.
    EXPECT_EQ(shown.toShown(static_cast<int>(book.indexOf(QStringLiteral("趣阁")))), shown.Text.indexOf(u"\n\n") + 1);
    EXPECT_EQ(shown.toShown(static_cast<int>(book.indexOf(QStringLiteral("下一页")))),
              shown.Text.indexOf(QStringLiteral("\n　　第四")));
}

TEST(CleaningStep, CountsThePlacesItChanges)
{
    const QString text = QStringLiteral("正文。\n笔趣阁\n正\u200B文\u200B\u200B。\n\n\n\n正文。（本章未完，请翻页）\n"
                                        "www.example.com\n\n\n\n\n正文。\n");
    const std::atomic<bool> go{false};
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("多余空行"), 2},
        {QStringLiteral("不可见字符"), 2},
        {QStringLiteral("网址和广告行"), 2},
        {QStringLiteral("本章未完提示"), 1},
    };
    const TCleaningRules rules = TCleaningRules::Defaults();
    ASSERT_EQ(rules.Rules.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(rules.Rules[i].Name, expected[i].first);
        const TCleaningStep step(rules.Rules[i]);
        EXPECT_EQ(step.count(text, go), expected[i].second) << i;
        Apply(step, text);
        Apply(step, text);
        EXPECT_EQ(step.changed(), 2 * expected[i].second) << i;
    }
    // A match replaced by itself changes nothing.
    EXPECT_EQ(TCleaningStep({QStringLiteral("r"), QStringLiteral("正(文)"), QStringLiteral("正$1")}).count(text, go),
              0);
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(TCleaningStep(rules.Rules[2]).count(text, cancel), 0);
}

TEST(CleaningStep, RunsTheEnabledRulesInTheirOrder)
{
    TCleaningRules rules;
    rules.Rules = {{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")},
                   {QStringLiteral("off"), QStringLiteral("b"), QStringLiteral("x"), false},
                   {QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("c")}};
    EXPECT_EQ(TTextTransform(TCleaningStep::StepsFor(rules)).apply(u"ab").Text, QStringLiteral("cc"));
}

} // namespace
