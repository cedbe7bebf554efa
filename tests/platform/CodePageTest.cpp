/*
 * Checks the platform code-page layer: GBK decoding and encoding through decodeAnsi and
 * encodeAnsi, decoding of the other Chinese charsets through decode and countUndecodable, a UTF-8
 * decoder that replaces rather than fails, and checkUtf8, which sorts bytes into Ascii, WellFormed
 * or IllFormed. Each test builds its input from literal bytes or by encoding a QString, then
 * compares the decoded text, the count of undecodable bytes or the classification. Several tests
 * place a tail after runs of every length, so that the block-wise fast paths of the decoder and
 * checker meet it at each alignment. The tests share no state; the helpers only wrap the platform
 * calls.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"

#include <QByteArray>
#include <QString>

using platform::Utf8Check;

namespace {

// Mixes Chinese, an ASCII digit, a space and CRLF, so a round trip covers one-byte and two-byte
// characters and line ends alike.
const QString kChinese = QStringLiteral("第1章 欲出未出光辣\r\n");
// The one character that every undecodable byte or cut sequence becomes in the expectations below.
const QString kReplacement(QChar(0xFFFD));

// Builds GBK input for the tests and, compared against literal bytes, also checks encodeAnsi's own
// output.
QByteArray gbk(const QString& text)
{
    return platform::encodeAnsi(text);
}

// Turns a QByteArray into the begin and one-past-the-end pointers that checkUtf8 takes; an empty
// array gives begin equal to end.
Utf8Check check(const QByteArray& bytes)
{
    return platform::checkUtf8(bytes.constData(), bytes.constData() + bytes.size());
}

} // namespace

TEST(CodePage, DecodesGbkAndReplacesBadBytesOneByOne)
{
    EXPECT_EQ(platform::decodeAnsi(QByteArray("\xD6\xD0\xCE\xC4")), QStringLiteral("中文"));
    EXPECT_EQ(platform::decodeAnsi(gbk(kChinese)), kChinese);
    EXPECT_TRUE(platform::decodeAnsi(QByteArray()).isEmpty());
    // A bad lead byte costs one character, not the rest of the text.
    EXPECT_EQ(platform::decodeAnsi(QByteArray("\xFF" "A\xD6\xD0")), kReplacement + QStringLiteral("A中"));
    EXPECT_EQ(platform::decodeAnsi(QByteArray("A\xD6")), QStringLiteral("A") + kReplacement) << "cut after a lead byte";
}

TEST(CodePage, EncodesWhatGbkLacksAsQuestionMarks)
{
    EXPECT_EQ(gbk(QStringLiteral("中文abc")), QByteArray("\xD6\xD0\xCE\xC4" "abc"));
    EXPECT_EQ(gbk(QStringLiteral("a😀b")), QByteArray("a?b")) << "a surrogate pair is one character";
    EXPECT_EQ(gbk(QStringLiteral("ก中")), QByteArray("?\xD6\xD0"));
    EXPECT_EQ(gbk(QString(QChar(0xD800)) + 'x'), QByteArray("?x")) << "lone surrogate";
    // Text that encodes with no '?' substitution, such as kChinese, fits; the emoji, which
    // encodeAnsi turned into '?' above, does not.
    EXPECT_TRUE(platform::fitsAnsi(kChinese));
    EXPECT_FALSE(platform::fitsAnsi(QStringLiteral("😀")));
}

// The other Chinese code pages follow code page 936's rules: a byte that
// starts no character, or starts one that breaks off, is one U+FFFD, and
// the text goes on with the next byte.
TEST(CodePage, DecodesEachChineseCodePage)
{
    using platform::Charset;
    // Each row names its charset, the raw bytes, the text decode must return and the count
    // countUndecodable must report; in every row that count equals the number of r in the expected
    // text.
    struct Case {
        const char* name;
        Charset charset;
        QByteArray bytes;
        QString text;
        qsizetype undecodable;
    };
    const QString r = kReplacement;
    // A broken four-byte sequence costs only its lead: "\x81\x30\x81" gives r, then the 0x30 read
    // again as the plain '0', then r for the lone last byte that is cut off by the end.
    const Case cases[] = {
        {"GBK", Charset::Cp936, "\xD6\xD0\xCE\xC4", QStringLiteral("中文"), 0},
        {"GBK's one-byte euro", Charset::Cp936, "\x80", QStringLiteral("€"), 0},
        {"Big5 punctuation is no GBK", Charset::Cp936, "\xA1\x41\xA1\x43", r + "A" + r + "C", 2},
        {"GBK with GB18030's four-byte sequences", Charset::Cp936, "\xD6\xD0\x95\x32\x82\x36\x81\x30\x81\x30",
         QStringLiteral("中\U00020000\u0080"), 0},
        {"GBK, four-byte cut at the end", Charset::Cp936, "\x81\x30\x81", r + "0" + r, 2},
        {"GBK, four-byte GB18030 leaves unassigned", Charset::Cp936, "\xFE\x39\xFE\x39", r + "9" + r + "9", 2},
        {"GB18030, two-byte", Charset::Gb18030, "\xD6\xD0\xCE\xC4", QStringLiteral("中文"), 0},
        {"GB18030, four-byte", Charset::Gb18030, "\x95\x32\x82\x36\x81\x30\x81\x30",
         QStringLiteral("\U00020000\u0080"), 0},
        {"GB18030 has no one-byte euro", Charset::Gb18030, "\x80" "a", r + "a", 1},
        {"GB18030, four-byte cut at the end", Charset::Gb18030, "\x81\x30\x81", r + "0" + r, 2},
        {"GB18030, four-byte broken by ASCII", Charset::Gb18030, "\x81\x30z\x30", r + "0z0", 1},
        {"Big5", Charset::Big5, "\xA4\xA4\xA4\xE5", QStringLiteral("中文"), 0},
        {"Big5 punctuation", Charset::Big5, "\xA1\x41\xA1\x43", QStringLiteral("，。"), 0},
        {"Big5, code page 950's own codes", Charset::Big5, "\xA1\xFE\xA2\x40\xA1\xC3\xA3\xE1\xA2\xCC\xA2\xCE",
         QStringLiteral("／＼￣€十卅"), 0},
        {"Big5, Hong Kong", Charset::Big5, "\x9D\xF8\x9D\xEF\x87\x45", QStringLiteral("啲嘅\U00027267"), 0},
        {"Big5, ETEN circled number", Charset::Big5, "\xC6\xA1", QStringLiteral("①"), 0},
        {"Big5, two characters from one pair", Charset::Big5, "\x88\x64", QStringLiteral("\u00CA\u030C"), 0},
        {"Big5, byte no character starts with", Charset::Big5, "\xFF\xA4\xA4", r + QStringLiteral("中"), 1},
        {"Big5, a pair neither table has", Charset::Big5, "\xA1\x30", r + "0", 1},
        {"Big5, cut at the end", Charset::Big5, "a\xA4", "a" + r, 1},
        {"empty", Charset::Big5, {}, {}, 0},
    };
    for (const Case& c : cases) {
        // Attaches the row's name to both expectations, so a failure points at its case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::decode(c.charset, c.bytes.constData(), c.bytes.size()), c.text);
        EXPECT_EQ(platform::countUndecodable(c.charset, c.bytes.constData(), c.bytes.size()), c.undecodable);
    }
}

// The decoder writes into storage of one unit per byte: no byte sequence may
// give more, and none may stop it. Every pair, and every four-byte
// sequence's first three bytes followed by each fourth, in one text each.
TEST(CodePage, EveryByteSequenceDecodesWithinItsSize)
{
    using platform::Charset;
    // Every lead from 0x80 to 0xFF with every trail from 0x00 to 0xFF: 128 × 256 pairs, 65,536
    // bytes, in one text, so a pair that swallowed or skipped a byte would shift every pair after
    // it.
    QByteArray pairs;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            pairs.append(char(lead)).append(char(trail));
        }
    }
    // The second byte stays 0x35 while the first steps by 5 and the third by 3 across 0x81 to
    // 0xFE, giving 26 × 42 lead triples; the fourth runs 0x2F to 0x3A, one past each end of the
    // ASCII digits, so both fitting and breaking fourth bytes appear.
    QByteArray fourBytes;
    for (int first = 0x81; first <= 0xFE; first += 5) {
        for (int third = 0x81; third <= 0xFE; third += 3) {
            for (int fourth = 0x2F; fourth <= 0x3A; ++fourth) {
                fourBytes.append(char(first)).append('\x35').append(char(third)).append(char(fourth));
            }
        }
    }
    for (Charset charset : {Charset::Cp936, Charset::Gb18030, Charset::Big5}) {
        for (const QByteArray& bytes : {pairs, fourBytes}) {
            SCOPED_TRACE(int(charset));
            QString text;
            // ASSERT_NO_THROW covers the "none may stop it" half of the rule.
            ASSERT_NO_THROW(text = platform::decode(charset, bytes.constData(), bytes.size()));
            // The bounds are at most one UTF-16 unit per byte and more than a quarter as many
            // units as bytes; for the 65,536 pair bytes that means between 16,385 and 65,536
            // units.
            EXPECT_LE(text.size(), bytes.size());
            EXPECT_GT(text.size(), bytes.size() / 4);
        }
    }
}

TEST(CodePage, Utf8DecodingNeverFails)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const QString r = kReplacement;
    // A byte order mark and zero bytes stay as characters; ill-formed input gives one U+FFFD per
    // maximal subpart, so the overlong "\xC0\x80\xE0\x80\x80" costs five replacements, one per
    // byte, because none of its prefixes can begin a valid sequence.
    const Case cases[] = {
        {"empty", {}, {}},
        {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", QStringLiteral("中文")},
        {"a mark is kept", "\xEF\xBB\xBF" "a", QStringLiteral("\uFEFFa")},
        {"zero byte", QByteArray("a\0b", 3), QStringLiteral("a") + QChar(0) + 'b'},
        // Unicode's example of replacing maximal subparts.
        {"maximal subparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + r + r + r + "b" + r + "c" + r + r + "d"},
        {"cut at the end", "\xE4\xB8\xAD\xE6\x96", QStringLiteral("中") + r},
        {"cut by a zero byte", QByteArray("\xE6\x96\0", 3), r + QChar(0)},
        {"overlong", "\xC0\x80\xE0\x80\x80", r + r + r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"GBK", "a\xD6\xD0" "b", "a" + r + r + "b"},
        // Pairs of three-byte sequences are taken eight bytes at a time; the
        // restricted leads E0 and ED must still be seen in the second place.
        {"surrogate after a character", "\xE4\xB8\xAD\xED\xA0\x80xy", QStringLiteral("中") + r + r + r + "xy"},
        {"overlong after a character", "\xE4\xB8\xAD\xE0\x80\x80xy", QStringLiteral("中") + r + r + r + "xy"},
        {"E0 and ED leads in pairs", "\xE0\xA0\x80\xED\x9F\xBF\xE4\xB8\xAD\xE0\xA0\x80xy",
         QStringLiteral("\u0800\uD7FF中\u0800xy")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::decodeUtf8(c.bytes.constData(), c.bytes.size()), c.text) << c.name;
    }
}

TEST(CodePage, Utf8DecodingRoundTripsEveryPlane)
{
    QString text;
    // Every 97th code point from U+0001 to U+10FFFF, skipping surrogates, which have no UTF-8
    // form; the step reaches all seventeen planes and one-, two-, three- and four-byte encodings.
    for (char32_t cp = 1; cp <= 0x10FFFF; cp += 97) {
        if (cp < 0xD800 || cp > 0xDFFF) {
            text += QString::fromUcs4(&cp, 1);
        }
    }
    const QByteArray utf8 = text.toUtf8();
    // EXPECT_TRUE on == does not print both strings on failure, as EXPECT_EQ would for this very
    // long text.
    EXPECT_TRUE(platform::decodeUtf8(utf8.constData(), utf8.size()) == text);
}

TEST(CheckUtf8, TellsUtf8FromGbkAndAscii)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        Utf8Check expected;
    };
    // An empty or all-ASCII text is Ascii; the check ends at the first zero byte, so only what
    // precedes it counts; a character cut at the end passes only when a full non-ASCII character
    // came before it, so "abc\xE4\xB8" is IllFormed.
    const Case cases[] = {
        {"empty", {}, Utf8Check::Ascii},
        {"ASCII", "Hello, world\r\n", Utf8Check::Ascii},
        {"Chinese UTF-8", kChinese.toUtf8(), Utf8Check::WellFormed},
        {"Chinese GBK", gbk(kChinese), Utf8Check::IllFormed},
        // Each of these starts with GBK characters whose bytes are valid UTF-8.
        {"GBK 陆路平安", gbk(QStringLiteral("陆路平安")), Utf8Check::IllFormed},
        {"GBK 茫茫人海", gbk(QStringLiteral("茫茫人海")), Utf8Check::IllFormed},
        {"UTF-8 then GBK", QStringLiteral("中文").toUtf8() + gbk(QStringLiteral("中文")), Utf8Check::IllFormed},
        {"four-byte character", QStringLiteral("a😀").toUtf8(), Utf8Check::WellFormed},
        {"every lead range", QStringLiteral("é中\uD7FF\uE000\U00010000\U0010FFFF").toUtf8(), Utf8Check::WellFormed},
        {"overlong two-byte", "\xC0\x80", Utf8Check::IllFormed},
        {"overlong three-byte", "\xE0\x80\x80", Utf8Check::IllFormed},
        {"overlong four-byte", "\xF0\x80\x80\x80", Utf8Check::IllFormed},
        {"surrogate", "\xED\xA0\x80", Utf8Check::IllFormed},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", Utf8Check::IllFormed},
        {"F5 lead", "\xF5\x80\x80\x80", Utf8Check::IllFormed},
        {"lone continuation", "a\x80", Utf8Check::IllFormed},
        {"lead without continuation", "\xE4" "ab", Utf8Check::IllFormed},
        {"surrogate after a character", "\xE4\xB8\xAD\xED\xA0\x80xy", Utf8Check::IllFormed},
        {"overlong after a character", "\xE4\xB8\xAD\xE0\x80\x80xy", Utf8Check::IllFormed},
        {"surrogate first in a pair", "\xED\xA0\x80\xE4\xB8\xADxy", Utf8Check::IllFormed},
        {"E0 and ED leads in pairs", "\xE0\xA0\x80\xED\x9F\xBF\xE4\xB8\xAD\xE0\xA0\x80xy", Utf8Check::WellFormed},
        // The text ends at its first zero byte.
        {"GBK after a zero byte", QByteArray("\xE4\xB8\xAD\0\xD6\xD0", 6), Utf8Check::WellFormed},
        {"UTF-8 after a zero byte", QByteArray("abc\0\xE4\xB8\xAD", 7), Utf8Check::Ascii},
        // An interrupted download ends mid-character.
        {"cut after a full character", "\xE4\xB8\xAD\xE6\x96", Utf8Check::WellFormed},
        {"cut at a zero byte", QByteArray("\xE4\xB8\xAD\xE6\0", 5), Utf8Check::WellFormed},
        {"ASCII then a cut character", "abc\xE4\xB8", Utf8Check::IllFormed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.bytes), c.expected) << c.name;
    }
}

// The ASCII fast path reads 8 bytes at a time: whatever follows an ASCII
// run must be seen at every offset and at every distance from the end.
TEST(CheckUtf8, AsciiRunsOfEveryLength)
{
    // Lengths 0 to 20 give every remainder modulo 8 at least twice, so the bytes after the run
    // fall at each place within an 8-byte block and, with the run repeated after, at each distance
    // from the end.
    for (int run = 0; run <= 20; ++run) {
        const QByteArray ascii(run, 'x');
        SCOPED_TRACE(run);
        EXPECT_EQ(check(ascii), Utf8Check::Ascii);
        EXPECT_EQ(check(ascii + "\xE4\xB8\xAD"), Utf8Check::WellFormed);
        EXPECT_EQ(check(ascii + "\xE4\xB8\xAD" + ascii), Utf8Check::WellFormed);
        EXPECT_EQ(check(ascii + "\xD6\xD0" + ascii), Utf8Check::IllFormed);
        // The zero byte right after the run ends the text before the GBK bytes, so the answer is
        // Ascii.
        EXPECT_EQ(check(ascii + QByteArray(1, '\0') + "\xD6\xD0" + ascii), Utf8Check::Ascii);
        // The leading character makes the text non-ASCII at once; the final 0xFF must still be
        // found after the ASCII run.
        EXPECT_EQ(check("\xE4\xB8\xAD" + ascii + "\xFF"), Utf8Check::IllFormed);
    }
}

// Runs of Chinese characters are taken up to sixteen bytes at a time: what
// follows a run must be seen at every distance from the run's start.
TEST(CheckUtf8, ChineseRunsOfEveryLength)
{
    // Each tail carries both the class checkUtf8 must give for the whole text and the text
    // decodeUtf8 must give for the tail's bytes alone.
    struct Tail {
        const char* name;
        QByteArray bytes;
        Utf8Check expected;
        QString text;
    };
    const QString r = kReplacement;
    const Tail tails[] = {
        {"surrogate", "\xED\xA0\x80", Utf8Check::IllFormed, r + r + r},
        {"last before surrogates", "\xED\x9F\xBF", Utf8Check::WellFormed, QStringLiteral("\uD7FF")},
        {"overlong", "\xE0\x80\x80", Utf8Check::IllFormed, r + r + r},
        {"first three-byte", "\xE0\xA0\x80", Utf8Check::WellFormed, QStringLiteral("\u0800")},
        {"GBK", "\xD6\xD0", Utf8Check::IllFormed, r + r},
        {"four-byte", "\xF0\x9F\x98\x80", Utf8Check::WellFormed, QStringLiteral("😀")},
        {"ASCII", "ab", Utf8Check::WellFormed, QStringLiteral("ab")},
    };
    const QByteArray after = QStringLiteral("中文中文中文").toUtf8();
    // A run of k characters is 3k bytes, so the tail starts anywhere from byte 3 to byte 36; at k
    // = 6 it starts at byte 18, just past one 16-byte block.
    for (int run = 1; run <= 12; ++run) {
        const QString chinese = QString(run, QChar(0x4E2D));
        for (const Tail& tail : tails) {
            SCOPED_TRACE(testing::Message() << run << " " << tail.name);
            const QByteArray bytes = chinese.toUtf8() + tail.bytes + after;
            EXPECT_EQ(check(bytes), tail.expected);
            EXPECT_EQ(platform::decodeUtf8(bytes.constData(), bytes.size()),
                      chinese + tail.text + QStringLiteral("中文中文中文"));
        }
        // The zero byte ends the text before the GBK bytes, so only the Chinese run counts.
        const QByteArray beforeZero = chinese.toUtf8() + QByteArray(1, '\0') + "\xD6\xD0" + after;
        EXPECT_EQ(check(beforeZero), Utf8Check::WellFormed) << run;
        // The text ends after two of a character's three bytes; with full characters before, it
        // counts like a cut download.
        const QByteArray cut = chinese.toUtf8() + "\xE4\xB8";
        EXPECT_EQ(check(cut), Utf8Check::WellFormed) << run;
    }
}

TEST(CheckUtf8, StopsAtTheEndItIsGiven)
{
    // "ab", a three-byte character, fourteen ASCII letters, then 0xFF, which no UTF-8 text
    // contains: 20 bytes.
    const QByteArray bytes("ab\xE4\xB8\xAD" "cdefghijklmnop\xFF");
    EXPECT_EQ(platform::checkUtf8(bytes.constData(), bytes.constData() + 2), Utf8Check::Ascii);
    // Ending one byte early leaves out the 0xFF, so the three-byte character makes the text
    // WellFormed.
    EXPECT_EQ(platform::checkUtf8(bytes.constData(), bytes.constData() + bytes.size() - 1), Utf8Check::WellFormed);
    // An end at 4 keeps "ab" and only the first two bytes of the character.
    EXPECT_EQ(platform::checkUtf8(bytes.constData(), bytes.constData() + 4), Utf8Check::IllFormed)
        << "a cut with no full character before it";
}
