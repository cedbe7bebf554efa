/*
 * Tests how TSentences cuts text into the pieces a voice reads. Forward walks the text from its
 * first sentence with After. Backward walks from the last sentence with Before. Walk runs both
 * walks and requires them to agree. The tests compare the pieces with expected strings and check
 * them against ExpectWellCut's rules. They also compare From at each position with what
 * ExpectedFrom works out from the forward walk. The cases cover enders, long sentences cut at
 * commas, surrogate pairs, the edges of the text, a two-million-unit line and a real book.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QStringList>
#include <algorithm>

#include "speech/Sentences.h"
#include "tests/support/QtPrinters.h"

// gtest looks this overload up for TSentence, so a failed comparison of sentences prints as
// {start, length} and not as raw bytes.
static void PrintTo(const TSentence& s, std::ostream* os)
{
    *os << "{" << s.Start << ", " << s.Length << "}";
}

namespace {

// The long-sentence cases build their expected pieces around this limit, counted in UTF-16 units,
// with pieces of 120 units at most.
constexpr int Long = TSentences::LongSentence;

QString Times(int count, const QString& what)
{
    // Times(3, "甲") gives "甲甲甲". With a surrogate pair as `what`, each repeat adds two units.
    return what.repeated(count);
}

// Tells whether the code point starting at `at` is a letter or digit, so that ideographs beyond
// the basic plane count as readable.
bool IsLetterAt(const QString& text, int at)
{
    const QChar c = text[at];
    // A high surrogate followed by a low one is joined into one code point before it is
    // classified. A lone high surrogate falls through to the single-unit test.
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, text[at + 1]));
    }
    // A low surrogate never counts, so a pair is counted once, at its first half.
    return !c.isLowSurrogate() && c.isLetterOrNumber();
}

// Returns the index of the first readable unit in [from, end), or -1 when the span holds only
// blanks and punctuation. Callers use it as "is there anything to read here".
int FirstLetter(const QString& text, int from, int end)
{
    for (int i = from; i < end; ++i) {
        if (IsLetterAt(text, i)) {
            return i;
        }
    }
    return -1;
}

bool IsBlank(QChar c)
{
    // Qt's isSpace covers the ideographic and no-break spaces. The byte-order mark at the head of
    // a file is added so it also counts as blank.
    return c.isSpace() || c == QChar(u'\uFEFF');
}

// From the first sentence on with After, as the reader goes on reading.
QList<TSentence> Forward(const TSentences& sentences)
{
    QList<TSentence> list;
    for (TSentence s = sentences.From(0); s.Valid(); s = sentences.After(s)) {
        // A sentence that starts before the previous one ends means After overlapped or went back.
        // The walk records a failure and breaks so a faulty After cannot loop forever.
        if (!list.isEmpty() && s.Start < list.last().End()) {
            ADD_FAILURE() << "After went back to " << s.Start << " from " << list.last().Start;
            break;
        }
        list.append(s);
    }
    return list;
}

// From `last` back to the first sentence with Before, in text order.
QList<TSentence> Backward(const TSentences& sentences, TSentence last)
{
    QList<TSentence> list;
    for (TSentence s = last; s.Valid(); s = sentences.Before(s)) {
        // Prepending keeps the list in text order. A sentence ending past the start of the one
        // after it means Before did not move back, and breaking here keeps the loop finite.
        if (!list.isEmpty() && s.End() > list.first().Start) {
            ADD_FAILURE() << "Before went on to " << s.Start << " from " << list.first().Start;
            break;
        }
        list.prepend(s);
    }
    return list;
}

// The sentences of `text` walking forward, after checking that walking back
// from the last one visits the same.
QStringList Walk(const QString& text)
{
    const TSentences sentences(text);
    const QList<TSentence> forward = Forward(sentences);
    QStringList said;
    for (const TSentence& s : forward) {
        said << sentences.Text(s);
    }
    if (!forward.isEmpty()) {
        // Before, followed from the last forward sentence, must retrace exactly the same starts
        // and lengths, not just the same text.
        EXPECT_EQ(Backward(sentences, forward.last()), forward) << text.toStdString();
    }
    return said;
}

// What sentences following one another have to be, whatever the text;
// `whole` when they are all of it, so nothing readable may lie outside.
void ExpectWellCut(const QString& text, const QList<TSentence>& list, bool whole)
{
    // When the list starts in the middle of the text, whatever lies before its first sentence is
    // not checked, so the gap check begins there.
    int lastEnd = whole || list.isEmpty() ? 0 : list.first().Start;
    for (const TSentence& s : list) {
        // Each sentence lies in the text after the previous one. It is no longer than the limit
        // and trimmed of blanks at both ends. It splits no surrogate pair and holds at least one
        // letter or digit.
        ASSERT_TRUE(s.Valid());
        ASSERT_GE(s.Start, lastEnd);
        ASSERT_LE(s.End(), text.size());
        EXPECT_LE(s.Length, Long) << s.Start;
        EXPECT_FALSE(IsBlank(text[s.Start])) << s.Start;
        EXPECT_FALSE(IsBlank(text[s.End() - 1])) << s.Start;
        EXPECT_FALSE(text[s.Start].isLowSurrogate()) << s.Start;
        EXPECT_FALSE(text[s.End() - 1].isHighSurrogate()) << s.Start;
        EXPECT_GE(FirstLetter(text, s.Start, s.End()), 0) << s.Start;
        // Nothing but what is not read between sentences.
        EXPECT_LT(FirstLetter(text, lastEnd, s.Start), 0) << s.Start;
        lastEnd = s.End();
    }
    // A whole walk may leave nothing readable after its last sentence.
    if (whole) {
        EXPECT_LT(FirstLetter(text, lastEnd, text.size()), 0);
    }
}

// What From must give at `position`, worked out from the forward walk.
TSentence ExpectedFrom(const QString& text, const QList<TSentence>& list, int position)
{
    // upper_bound with `p < s.End()` finds the first sentence ending after `position`. That is the
    // one holding it, or the next one when it lies in a gap. The forward list is sorted by End, as
    // ExpectWellCut demands. For sentences [2,8) and [8,11), position 8 gives the second.
    const auto holding = std::upper_bound(list.begin(), list.end(), position,
                                          [](int p, const TSentence& s) { return p < s.End(); });
    if (position >= text.size() || holding == list.end()) {
        return {};
    }
    const TSentence& s = *holding;
    // A position in the indent, on an opening quote or on the first letter gives the whole
    // sentence.
    if (position <= FirstLetter(text, s.Start, s.End())) {
        return s;
    }
    int at = position;
    // Stepping back off the second half of a pair keeps the pair whole.
    if (text[at].isLowSurrogate()) {
        --at;
    }
    // This loop stops inside the sentence, because a sentence's last unit is never blank.
    while (IsBlank(text[at])) {
        ++at;
    }
    // Nothing readable is left between here and the end, so the next sentence is given. For
    // "“走吧。”他 说" with the position on ”, no letter follows inside the first sentence, and "他 说" is
    // given.
    if (FirstLetter(text, at, s.End()) < 0) {
        return holding + 1 != list.end() ? *(holding + 1) : TSentence{};
    }
    // Otherwise the tail of the sentence is given. In "你好，世界。" a position on "，" gives "，世界。" and
    // a position on 世 gives "世界。".
    return {at, s.End() - at};
}

} // namespace

// The expected lists show that 。！？!?；… and line ends close a sentence and that closing quotes and
// brackets stay with it. A span with no letter or digit is not read.
TEST(SentencesTest, EndsWhereAListenerPauses)
{
    struct Case {
        const char* what;
        QString text;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"every ender", QStringLiteral("你好。再见！真的？是的!好吗?不；嗯"),
         {"你好。", "再见！", "真的？", "是的!", "好吗?", "不；", "嗯"}},
        {"closing quotes and brackets stay with their sentence",
         QStringLiteral("他说：“好。”她说：‘行！’又说：「对？」『嗯；』（是。）(是!)《谁？》 \"OK!\" 'Yes?' 完"),
         {"他说：“好。”", "她说：‘行！’", "又说：「对？」", "『嗯；』", "（是。）", "(是!)", "《谁？》", "\"OK!\"",
          "'Yes?'", "完"}},
        {"an opening quote starts the next one", QStringLiteral("“走吧。”“去哪？”他问。"),
         {"“走吧。”", "“去哪？”", "他问。"}},
        {"ellipses and runs of enders end once",
         QStringLiteral("他说……你好…真的？！不！！！好。。。嗯…"),
         {"他说……", "你好…", "真的？！", "不！！！", "好。。。", "嗯…"}},
        {"a full stop is no ender: it is in numbers and names",
         QStringLiteral("版本3.5很好。Mr. Li来了!"), {"版本3.5很好。", "Mr. Li来了!"}},
        {"spaces before a line end or the end of the text",
         QStringLiteral("第一章 开始 \u3000\r\n正文\t\u00A0"), {"第一章 开始", "正文"}},
        {"every kind of line end", QStringLiteral("第一章 开始\n一行\r\n二行\r三行\u2029四行\u2028五行"),
         {"第一章 开始", "一行", "二行", "三行", "四行", "五行"}},
        {"indent, trailing spaces and blank lines",
         QStringLiteral("\uFEFF\u3000\u3000开头。\r\n\r\n  \t\r\n\u3000\u3000第二段。 \u00A0\u3000\r\n\r\n"),
         {"开头。", "第二段。"}},
        {"lines of punctuation only",
         QStringLiteral("甲。\r\n＊＊＊\r\n------\r\n……\r\n。。。\r\n\u3000\u3000——\r\n乙"), {"甲。", "乙"}},
        {"punctuation between enders", QStringLiteral("甲。——。乙！“”？丙"), {"甲。", "乙！", "丙"}},
        {"digits and ideographs beyond the basic plane are read",
         QStringLiteral("2024。𠀀。＊。"), {"2024。", "𠀀。"}},
        {"nothing to read", QStringLiteral("\r\n\u3000＊＊＊。……\n——"), {}},
        {"nothing at all", QString(), {}},
    };
    for (const Case& c : cases) {
        // Walk also checks that Before retraces each case.
        EXPECT_EQ(Walk(c.text), c.expected) << c.what;
    }
}

// Over the limit, a sentence is cut after the last comma-like mark within the first 120 units, or
// at 120 units when none is there. In the first case the text is 153 units long, and its second
// comma, at index 101, ends a first piece of 102 units.
TEST(SentencesTest, LongSentencesAreCutAtTheLastCommaInReach)
{
    // Each is 50 units, so two of them plus commas stay inside the limit and three do not.
    const QString a = Times(50, "甲"), b = Times(50, "乙"), c = Times(50, "丙");
    struct Case {
        const char* what;
        QString text;
        QStringList expected;
    };
    QList<Case> cases = {
        {"the last comma within reach", a + "，" + b + "，" + c + "。", {a + "，" + b + "，", c + "。"}},
        {"a comma that makes it exactly the longest", Times(119, "甲") + "，" + Times(10, "乙") + "。",
         {Times(119, "甲") + "，", Times(10, "乙") + "。"}},
        {"a comma one further is out of reach", Times(120, "甲") + "，" + Times(10, "乙") + "。",
         {Times(120, "甲"), "，" + Times(10, "乙") + "。"}},
        {"without a comma, at the longest", Times(250, "丁") + "！",
         {Times(120, "丁"), Times(120, "丁"), Times(10, "丁") + "！"}},
        {"the longest is not cut", Times(60, "甲") + "，" + Times(58, "乙") + "。",
         {Times(60, "甲") + "，" + Times(58, "乙") + "。"}},
        {"closing quotes count", Times(118, "甲") + "。”", {Times(118, "甲") + "。”"}},
        {"the indent does not count", "\u3000\u3000" + Times(119, "甲") + "。", {Times(119, "甲") + "。"}},
        {"a line without an ender", Times(130, "甲") + "\r\n乙", {Times(120, "甲"), Times(10, "甲"), "乙"}},
        {"spaces after the cut are left out", Times(100, "甲") + "，\u3000 " + Times(30, "乙") + "。",
         {Times(100, "甲") + "，", Times(30, "乙") + "。"}},
        {"no letters before the cut", "甲。" + Times(70, "——") + "乙。", {"甲。", Times(10, "——") + "乙。"}},
        {"a rest without letters is not read", Times(100, "甲") + "，" + Times(15, "——") + "。乙。",
         {Times(100, "甲") + "，", "乙。"}},
        {"cut pieces are cut again", Times(100, "甲") + "，" + Times(200, "乙") + "，" + "丙。",
         {Times(100, "甲") + "，", Times(120, "乙"), Times(80, "乙") + "，丙。"}},
    };
    // Every comma-like mark is one; the last one in reach wins.
    for (const char* mark : {"，", ",", "、", "：", ":"}) {
        // The text is 20甲，60乙 mark 60丙。, 142 units long. The mark at index 81 is later than the
        // first comma and still within reach, so it ends the first piece.
        cases.append({"each comma-like mark", Times(20, "甲") + "，" + Times(60, "乙") + mark + Times(60, "丙") + "。",
                      {Times(20, "甲") + "，" + Times(60, "乙") + mark, Times(60, "丙") + "。"}});
    }
    for (const Case& item : cases) {
        EXPECT_EQ(Walk(item.text), item.expected) << item.what;
    }
}

// The limit counts UTF-16 units, so a pair that would cross unit 120 goes into the next piece.
TEST(SentencesTest, CutsNeverSplitASurrogatePair)
{
    // One character beyond the basic plane, two units long. Sixty of them fill exactly 120 units.
    const QString wide = QStringLiteral("𠀀");
    struct Case {
        const char* what;
        QString text;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"a pair across the longest", Times(119, "字") + wide + "字字。", {Times(119, "字"), wide + "字字。"}},
        {"pairs ending at the longest", Times(100, wide) + "。", {Times(60, wide), Times(40, wide) + "。"}},
        {"pairs across the longest", "字" + Times(100, wide) + "。",
         {"字" + Times(59, wide), Times(41, wide) + "。"}},
    };
    for (const Case& c : cases) {
        const QStringList said = Walk(c.text);
        EXPECT_EQ(said, c.expected) << c.what;
        for (const QString& s : said) {
            // Each piece is checked at both ends for a broken pair, on top of the expected text.
            EXPECT_FALSE(s.front().isLowSurrogate() || s.back().isHighSurrogate()) << c.what;
        }
    }
}

TEST(SentencesTest, FromStartsWhereTheReaderPoints)
{
    const QString para = QStringLiteral("\u3000\u3000你好，世界。再见。\r\n\r\n第二章\r\n");
    const QString quoted = QStringLiteral("“走吧。”他 说");
    const QString wide = QStringLiteral("𠀀𠀀。");
    struct Case {
        const char* what;
        // The cases refer to the strings above, which outlive the list.
        const QString& text;
        int position;
        // An empty expected string means From must give an invalid sentence.
        QString expected; // empty: no sentence
    };
    const QList<Case> cases = {
        {"in the indent", para, 0, "你好，世界。"},
        {"at the first letter", para, 2, "你好，世界。"},
        {"in the middle", para, int(para.indexOf("世")), "世界。"},
        {"at a comma", para, int(para.indexOf("，")), "，世界。"},
        {"on the ender", para, int(para.indexOf("。")), "再见。"},
        {"on a blank line", para, int(para.indexOf("\r\n\r\n")) + 2, "第二章"},
        {"in a heading", para, int(para.indexOf("二章")), "二章"},
        {"after the last", para, int(para.size()) - 1, ""},
        {"before the first letter, inside the sentence", quoted, 1, "“走吧。”"},
        {"on a closing quote", quoted, int(quoted.indexOf("”")), "他 说"},
        {"on a space inside", quoted, int(quoted.indexOf(" ")), "说"},
        {"on the second half of a pair", wide, 1, "𠀀𠀀。"},
        {"on the second half of the next pair", wide, 3, "𠀀。"},
    };
    for (const Case& c : cases) {
        const TSentences sentences(c.text);
        const TSentence from = sentences.From(c.position);
        EXPECT_EQ(sentences.Text(from), c.expected) << c.what;
        EXPECT_EQ(from.Valid(), !c.expected.isEmpty()) << c.what;
    }
    // Reading on after a start in the middle goes on as usual; going back
    // reads what the start left out.
    const TSentences sentences(para);
    // Starting at 世 gives "世界。". After goes on to the next whole sentence, and Before gives "你好，",
    // the head that the start left out.
    const TSentence middle = sentences.From(int(para.indexOf("世")));
    EXPECT_EQ(sentences.Text(sentences.After(middle)), "再见。");
    EXPECT_EQ(sentences.Text(sentences.Before(middle)), "你好，");
}

TEST(SentencesTest, TheEdgesOfTheTextGiveNoSentence)
{
    const QString text = QStringLiteral("\u3000\u3000第一句。第二句。\r\n");
    const TSentences sentences(text);
    const TSentence first = sentences.From(0);
    const TSentence last = sentences.After(first);
    ASSERT_EQ(sentences.Text(first), "第一句。");
    ASSERT_EQ(sentences.Text(last), "第二句。");

    // A negative position is read as the start of the text.
    EXPECT_EQ(sentences.From(-5), first);
    EXPECT_FALSE(sentences.From(int(text.size())).Valid());
    EXPECT_FALSE(sentences.From(int(text.size()) + 10).Valid());
    EXPECT_FALSE(sentences.After(last).Valid());
    EXPECT_FALSE(sentences.Before(first).Valid());
    EXPECT_FALSE(sentences.After(TSentence{}).Valid());
    EXPECT_FALSE(sentences.Before(TSentence{}).Valid());
    // After and Before on sentences outside the text either give nothing or, for Before past the
    // end, give the last sentence.
    EXPECT_FALSE(sentences.After(TSentence{int(text.size()), 3}).Valid());
    EXPECT_EQ(sentences.Before(TSentence{int(text.size()) + 50, 1}), last);
    EXPECT_TRUE(sentences.Text(TSentence{}).isEmpty());

    const TSentences empty{QString()};
    EXPECT_FALSE(empty.From(0).Valid());
    // An empty text has no sentence, even for a position that would clamp to zero.
    EXPECT_FALSE(empty.From(-5).Valid());
}

TEST(SentencesTest, WalkingBackVisitsWhatWalkingForwardDid)
{
    const QString a = Times(50, "甲"), b = Times(50, "乙"), c = Times(50, "丙");
    // Mixes a byte-order mark, a heading, quotes, a line of asterisks, a long comma sentence, a
    // 250-unit run with no comma, a surrogate pair, mixed enders and a dash line.
    const QString text = QStringLiteral("\uFEFF第一章 初见\r\n\r\n") +
                         QStringLiteral("\u3000\u3000“你来了？”他抬起头，笑了笑……“坐吧！”\r\n") +
                         QStringLiteral("\u3000\u3000＊＊＊\r\n") +
                         "\u3000\u3000" + a + "，" + b + "，" + c + "。" + Times(250, "丁") + "！\r\n" +
                         QStringLiteral("\u3000\u3000一二三𠀀。。。好吧?!  \n------\n最后一行");
    const QStringList expected = {
        "第一章 初见", "“你来了？”", "他抬起头，笑了笑……", "“坐吧！”", a + "，" + b + "，", c + "。",
        Times(120, "丁"), Times(120, "丁"), Times(10, "丁") + "！", "一二三𠀀。。。", "好吧?!", "最后一行",
    };
    EXPECT_EQ(Walk(text), expected);

    const TSentences sentences(text);
    const QList<TSentence> forward = Forward(sentences);
    ExpectWellCut(text, forward, true);
    for (const TSentence& s : forward) {
        // From at any sentence's own start gives that sentence unchanged.
        EXPECT_EQ(sentences.From(s.Start), s);
    }
    // Every position from -1 to the size is checked. -1 is clamped to 0, as the edge test shows
    // From does. The size itself must give nothing.
    for (int p = -1; p <= text.size(); ++p) {
        EXPECT_EQ(sentences.From(p), ExpectedFrom(text, forward, std::max(p, 0))) << p;
    }
}

// One line of two million characters with commas but no ender, after a
// heading: a call that looked through the whole line, let alone the whole
// text, would make the thousands of calls here crawl.
TEST(SentencesTest, AHugeLineIsWorkedOnWhereTheReaderIs)
{
    // The phrase holds one comma and one surrogate pair and no ender, so the line can only be cut
    // at commas or at the limit.
    const QString phrase = QStringLiteral("萧炎抬头望着远方那座高耸入云的山峰𠀀心中暗暗想着总有一天要登上去看看，"
                                          "山风吹过他的衣角带来一阵凉意");
    QString text = QStringLiteral("第一章\n");
    while (text.size() < 2'000'000) {
        text += phrase;
    }
    const TSentences sentences(text);

    // From may step back one unit when this lands on the second half of a pair, so the start is
    // this position or the one before it.
    const int middle = 1'000'001;
    const TSentence from = sentences.From(middle);
    ASSERT_TRUE(from.Valid());
    EXPECT_LE(from.Start, middle);
    EXPECT_GE(from.Start, middle - 1);

    QList<TSentence> ahead{from};
    for (int i = 0; i < 2000; ++i) {
        ahead.append(sentences.After(ahead.last()));
        // Nothing unreadable separates pieces on this line, so each starts exactly where the one
        // before it ended.
        ASSERT_EQ(ahead.last().Start, ahead[i].End());
    }
    ExpectWellCut(text, ahead, false);

    // Back from a place where a sentence begins, as reading on gave it.
    QList<TSentence> behind{ahead[1]};
    for (int i = 0; i < 2000; ++i) {
        const TSentence before = sentences.Before(behind.first());
        ASSERT_EQ(before.End(), behind.first().Start);
        // Cutting backward must land on the same cuts as reading on from them.
        ASSERT_EQ(sentences.After(before), behind.first());
        behind.prepend(before);
    }
    ExpectWellCut(text, behind, false);
    // Before `from` is the head that the start in the middle cut off, ending right where `from`
    // begins.
    EXPECT_EQ(sentences.Before(from).End(), from.Start);

    const TSentence last = sentences.From(int(text.size()) - 1);
    ASSERT_TRUE(last.Valid());
    EXPECT_EQ(last.End(), text.size());
    EXPECT_FALSE(sentences.After(last).Valid());
    EXPECT_TRUE(sentences.Before(last).Valid());
    EXPECT_EQ(sentences.Text(sentences.From(0)), "第一章");
    // "第一章\n" is four units long, so index 4 is the first letter of the line.
    EXPECT_EQ(sentences.From(4).Start, 4);
}

// The corpus's paragraphs, headings, indents and CRLF line ends, walked
// from the first sentence to the last and back.
TEST(SentencesTest, ARealBookIsReadWholeOnceOver)
{
    // READER_CORPUS_DIR is a string literal that is joined at compile time with the file name.
    QFile file(QStringLiteral(READER_CORPUS_DIR "/sample.utf8.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // These lower bounds make sure the whole book was read and cut, not an empty or truncated
    // file.
    ASSERT_GT(text.size(), 100'000);
    const TSentences sentences(text);

    const QList<TSentence> forward = Forward(sentences);
    ASSERT_GT(forward.size(), 1000);
    ExpectWellCut(text, forward, true);
    for (const TSentence& s : forward) {
        // No end inside a sentence: after an ender only more enders and
        // closing quotes, and no line end at all.
        const QString said = sentences.Text(s);
        // The ASCII full stop is not among the enders, matching the case where it appears inside
        // numbers and names.
        static const QString enders = QStringLiteral("。！？!?；…");
        static const QString closers = QStringLiteral("”’」』）)》\"'");
        for (int i = 0; i < said.size(); ++i) {
            ASSERT_FALSE(said[i] == '\n' || said[i] == '\r') << s.Start;
            if (enders.contains(said[i]) && i + 1 < said.size()) {
                ASSERT_TRUE(enders.contains(said[i + 1]) || closers.contains(said[i + 1])) << s.Start;
            }
        }
    }
    EXPECT_EQ(Backward(sentences, forward.last()), forward);
    // ASSERT stops at the first mismatching position instead of flooding the output with one
    // failure for each of over a hundred thousand positions.
    for (int p = 0; p < text.size(); ++p) {
        ASSERT_EQ(sentences.From(p), ExpectedFrom(text, forward, p)) << p;
    }
}
