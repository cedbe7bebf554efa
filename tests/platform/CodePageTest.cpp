#include <gtest/gtest.h>

#include "platform/CodePage.h"

#include <QByteArray>
#include <QString>

using platform::Utf8Check;

namespace {

const QString kChinese = QStringLiteral("第1章 欲出未出光辣\r\n");
const QString kReplacement(QChar(0xFFFD));

QByteArray gbk(const QString& text)
{
    return platform::encodeAnsi(text);
}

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
    EXPECT_TRUE(platform::fitsAnsi(kChinese));
    EXPECT_FALSE(platform::fitsAnsi(QStringLiteral("😀")));
}

TEST(CodePage, Utf8DecodingNeverFails)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const QString r = kReplacement;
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
    for (char32_t cp = 1; cp <= 0x10FFFF; cp += 97) {
        if (cp < 0xD800 || cp > 0xDFFF) {
            text += QString::fromUcs4(&cp, 1);
        }
    }
    const QByteArray utf8 = text.toUtf8();
    EXPECT_TRUE(platform::decodeUtf8(utf8.constData(), utf8.size()) == text);
}

TEST(CheckUtf8, TellsUtf8FromGbkAndAscii)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        Utf8Check expected;
    };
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
    for (int run = 0; run <= 20; ++run) {
        const QByteArray ascii(run, 'x');
        SCOPED_TRACE(run);
        EXPECT_EQ(check(ascii), Utf8Check::Ascii);
        EXPECT_EQ(check(ascii + "\xE4\xB8\xAD"), Utf8Check::WellFormed);
        EXPECT_EQ(check(ascii + "\xE4\xB8\xAD" + ascii), Utf8Check::WellFormed);
        EXPECT_EQ(check(ascii + "\xD6\xD0" + ascii), Utf8Check::IllFormed);
        EXPECT_EQ(check(ascii + QByteArray(1, '\0') + "\xD6\xD0" + ascii), Utf8Check::Ascii);
        EXPECT_EQ(check("\xE4\xB8\xAD" + ascii + "\xFF"), Utf8Check::IllFormed);
    }
}

// Runs of Chinese characters are taken up to sixteen bytes at a time: what
// follows a run must be seen at every distance from the run's start.
TEST(CheckUtf8, ChineseRunsOfEveryLength)
{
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
    for (int run = 1; run <= 12; ++run) {
        const QString chinese = QString(run, QChar(0x4E2D));
        for (const Tail& tail : tails) {
            SCOPED_TRACE(testing::Message() << run << " " << tail.name);
            const QByteArray bytes = chinese.toUtf8() + tail.bytes + after;
            EXPECT_EQ(check(bytes), tail.expected);
            EXPECT_EQ(platform::decodeUtf8(bytes.constData(), bytes.size()),
                      chinese + tail.text + QStringLiteral("中文中文中文"));
        }
        const QByteArray beforeZero = chinese.toUtf8() + QByteArray(1, '\0') + "\xD6\xD0" + after;
        EXPECT_EQ(check(beforeZero), Utf8Check::WellFormed) << run;
        const QByteArray cut = chinese.toUtf8() + "\xE4\xB8";
        EXPECT_EQ(check(cut), Utf8Check::WellFormed) << run;
    }
}

TEST(CheckUtf8, StopsAtTheEndItIsGiven)
{
    const QByteArray bytes("ab\xE4\xB8\xAD" "cdefghijklmnop\xFF");
    EXPECT_EQ(platform::checkUtf8(bytes.constData(), bytes.constData() + 2), Utf8Check::Ascii);
    EXPECT_EQ(platform::checkUtf8(bytes.constData(), bytes.constData() + bytes.size() - 1), Utf8Check::WellFormed);
    EXPECT_EQ(platform::checkUtf8(bytes.constData(), bytes.constData() + 4), Utf8Check::IllFormed)
        << "a cut with no full character before it";
}
