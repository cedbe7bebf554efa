#include <gtest/gtest.h>

#include "arx/Arxtextfile.h"
#include "platform/CodePage.h"
#include "tests/support/TempAppDir.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <stdexcept>
#include <cstdlib>
#include <sys/resource.h>

using namespace arx;

namespace {

const TCharEncode kAllEncodings[] = {
    ceANSI, ceUTF8, ceUTF8NoBOM, ceUCS2, ceUCS2BE, ceGB18030, ceBig5, TCharEncode(7), TCharEncode(-1),
};

QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray result;
    for (unsigned char b : list) {
        result.append(static_cast<char>(b));
    }
    return result;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QString corpusFile(const char* name)
{
    return QStringLiteral(READER_CORPUS_DIR "/") + QLatin1StringView(name);
}

QString encodingsFile(const char* name)
{
    return QStringLiteral(READER_CORPUS_DIR "/../encodings/") + QLatin1StringView(name);
}

// A few characters in each code page, for texts built byte by byte.
const QByteArray kBig5Zhong("\xA4\xA4");          // 中
const QByteArray kBig5Wen("\xA4\xE5");            // 文
const QByteArray kGb18030Ext("\x95\x32\x82\x36"); // 𠀀, U+20000

class ArxTextFileTest : public ::testing::Test {
protected:
    // Writes the bytes to a file and loads it.
    TArxTextFile& load(const QByteArray& content)
    {
        file->Load(app.write("book.txt", content));
        return *file;
    }

    struct ConversionCase {
        const char* name;
        QByteArray content;
        TCharEncode encode;
        QString text;
    };
    // Converting and taking give the same text.
    template <size_t N>
    void expectConversions(const ConversionCase (&cases)[N])
    {
        for (const ConversionCase& c : cases) {
            SCOPED_TRACE(c.name);
            load(c.content);
            EXPECT_EQ(file->ToUCS2(c.encode), c.text);
            EXPECT_EQ(file->TakeUCS2(c.encode), c.text);
        }
    }

    struct DetectionCase {
        const char* name;
        QByteArray content;
        TCharEncode detected;
    };
    template <size_t N>
    void expectDetected(const DetectionCase (&cases)[N])
    {
        for (const DetectionCase& c : cases) {
            SCOPED_TRACE(c.name);
            load(c.content);
            EXPECT_EQ(file->GetCharEncode(), c.detected);
        }
    }

    void expectEmpty()
    {
        EXPECT_EQ(file->GetCharEncode(), ceANSI);
        for (TCharEncode e : kAllEncodings) {
            EXPECT_TRUE(file->ToUCS2(e).isEmpty()) << e;
            EXPECT_TRUE(file->ToANSI(e).isEmpty()) << e;
        }
    }

    TempAppDir app;
    QObject owner;
    TArxTextFile* file = new TArxTextFile(&owner);
};

} // namespace

TEST_F(ArxTextFileTest, DiesWithItsOwner)
{
    QPointer<TArxTextFile> watched(new TArxTextFile(nullptr));
    {
        QObject scopedOwner;
        watched->setParent(&scopedOwner);
        watched->Load(app.write("a.txt", "abc"));
    }
    EXPECT_TRUE(watched.isNull());
}

TEST_F(ArxTextFileTest, EmptyBeforeLoadAfterClearAndForAnEmptyFile)
{
    expectEmpty();
    load("some text");
    file->Clear();
    expectEmpty();
    load({});
    expectEmpty();
}

// What the first bytes say, and what the text is under that encoding.
TEST_F(ArxTextFileTest, DetectsTheEncodingAndConvertsTheText)
{
    struct Case {
        const char* name;
        QByteArray content;
        TCharEncode detected;
        QString text;
    };
    const Case cases[] = {
        {"one byte FF", bytes({0xFF}), ceANSI, QString(QChar(0xFFFD))},
        {"FF FE only", bytes({0xFF, 0xFE}), ceUCS2, {}},
        {"FE FF only", bytes({0xFE, 0xFF}), ceUCS2BE, {}},
        {"EF BB is no mark", bytes({0xEF, 0xBB}), ceANSI, QStringLiteral("锘")},
        {"EF BB BF only", bytes({0xEF, 0xBB, 0xBF}), ceUTF8, {}},
        {"FF FE then a zero unit", bytes({0xFF, 0xFE, 0, 0, 'A', 0}), ceUCS2, QStringLiteral("\uFFFDA")},
        {"little-endian 中文", bytes({0xFF, 0xFE, 0x2D, 0x4E, 0x87, 0x65}), ceUCS2, QStringLiteral("中文")},
        {"big-endian 中文", bytes({0xFE, 0xFF, 0x4E, 0x2D, 0x65, 0x87}), ceUCS2BE, QStringLiteral("中文")},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + QStringLiteral("中文").toUtf8(), ceUTF8, QStringLiteral("中文")},
        {"UTF-8 without mark", QStringLiteral("中文 abc").toUtf8(), ceUTF8NoBOM, QStringLiteral("中文 abc")},
        {"GBK", platform::encodeAnsi(QStringLiteral("中文 abc")), ceANSI, QStringLiteral("中文 abc")},
        {"GBK that starts like UTF-8", platform::encodeAnsi(QStringLiteral("陆路平安")), ceANSI, QStringLiteral("陆路平安")},
        // The price of detecting UTF-8 without a mark: a GBK text this short
        // that is well-formed UTF-8 throughout (C2 BD C2 B7) reads as UTF-8.
        // The encoding menu is the way back to GBK.
        {"GBK indistinguishable from UTF-8", platform::encodeAnsi(QStringLiteral("陆路")), ceUTF8NoBOM, QStringLiteral("½·")},
        {"ASCII", "plain text\r\n", ceANSI, QStringLiteral("plain text\r\n")},
        // An odd last byte pairs with the first byte of the zero tail.
        {"odd little-endian", bytes({0xFF, 0xFE, 'A', 0, 'B'}), ceUCS2, QStringLiteral("AB")},
        {"odd little-endian, last byte 00", bytes({0xFF, 0xFE, 'A', 0, 0}), ceUCS2, QStringLiteral("A")},
        {"odd big-endian", bytes({0xFE, 0xFF, 0, 'A', 0x4E}), ceUCS2BE, QStringLiteral("A") + QChar(0x4E00)},
        // A zero inside the text is shown, and the text goes on after it.
        {"zero in GBK", QByteArray("\xD6\xD0\0\xCE\xC4", 5), ceANSI, QStringLiteral("中\uFFFD文")},
        {"zero in UTF-8", QByteArray("\xE4\xB8\xAD\0\xE6\x96\x87", 7), ceUTF8NoBOM, QStringLiteral("中\uFFFD文")},
        {"zero unit in UTF-16", bytes({0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}), ceUCS2, QStringLiteral("A\uFFFDB")},
        {"unpaired surrogate copied as it is", bytes({0xFF, 0xFE, 0x00, 0xD8, 'A', 0}), ceUCS2, QString(QChar(0xD800)) + 'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.content);
        EXPECT_EQ(file->GetCharEncode(), c.detected);
        EXPECT_EQ(file->ToUCS2(c.detected), c.text);
        // The buffer is kept: converting again gives the same text.
        EXPECT_EQ(file->ToUCS2(c.detected), c.text);
    }
}

// The encoding the user picks wins over what the bytes say.
TEST_F(ArxTextFileTest, ConvertsUnderAnyEncodingGiven)
{
    struct Case {
        const char* name;
        QByteArray content;
        TCharEncode applied;
        QString text;
    };
    const Case cases[] = {
        {"ceUTF8 drops three bytes", "abcdef", ceUTF8, QStringLiteral("def")},
        {"ceUCS2 drops two bytes", bytes({'a', 'b', 'c', 0, 'd', 0}), ceUCS2, QStringLiteral("cd")},
        {"ceUTF8NoBOM keeps the mark", "\xEF\xBB\xBF" "a", ceUTF8NoBOM, QStringLiteral("\uFEFFa")},
        {"ceANSI on UTF-16 shows its zero bytes", bytes({0xFF, 0xFE, 'A', 0, 'B', 0}), ceANSI,
         platform::decodeAnsi(bytes({0xFF, 0xFE, 'A'})) + QStringLiteral("\uFFFDB")},
        {"ceUTF8NoBOM on GBK", QByteArray("a\xD6\xD0" "b"), ceUTF8NoBOM, QStringLiteral("a\uFFFD\uFFFDb")},
        {"unknown value reads as ANSI", QByteArray("\xD6\xD0"), TCharEncode(7), QStringLiteral("中")},
        {"negative value reads as ANSI", QByteArray("\xD6\xD0"), TCharEncode(-1), QStringLiteral("中")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.content);
        EXPECT_EQ(file->ToUCS2(c.applied), c.text);
    }
}

// A zero unit (a byte for ANSI and UTF-8, 16 bits for UTF-16, counted from
// the text start) does not end the book: each one inside the text shows
// as U+FFFD, and only those reaching the end of the file are dropped. Taking
// the text gives the same as converting it.
TEST_F(ArxTextFileTest, ZeroUnitsInsideTheTextShowAndZeroPaddingIsDropped)
{
    const QByteArray zeros13(13, '\0');
    const ConversionCase cases[] = {
        {"GBK, zeros at the end", "\xD6\xD0" + zeros13, ceANSI, QStringLiteral("中")},
        {"GBK, two zeros inside", QByteArray("a\0\0b\0", 5), ceANSI, QStringLiteral("a\uFFFD\uFFFDb")},
        {"GBK, lead byte before a zero", QByteArray("\xD6\0\xD0", 3), ceANSI, QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {"GBK, zero first", QByteArray("\0\xD6\xD0", 3), ceANSI, QStringLiteral("\uFFFD中")},
        {"only zeros", zeros13, ceANSI, {}},
        {"only zeros as UTF-8", zeros13, ceUTF8NoBOM, {}},
        {"UTF-8, zero cuts a character", QByteArray("\xE4\xB8\0\xAD" "a", 5), ceUTF8NoBOM,
         QStringLiteral("\uFFFD\uFFFD\uFFFDa")},
        {"UTF-8, zero right after the mark", QByteArray("\xEF\xBB\xBF\0\xE4\xB8\xAD", 7), ceUTF8,
         QStringLiteral("\uFFFD中")},
        {"UTF-8, mark then zeros only", QByteArray("\xEF\xBB\xBF\0\0", 5), ceUTF8, {}},
        {"UTF-16, zero unit right after the mark", bytes({0xFF, 0xFE, 0, 0, 0x2D, 0x4E}), ceUCS2,
         QStringLiteral("\uFFFD中")},
        {"UTF-16, zero units at the end", bytes({0xFF, 0xFE, 'A', 0}) + zeros13, ceUCS2, QStringLiteral("A")},
        {"UTF-16, only zero units", bytes({0xFF, 0xFE}) + zeros13, ceUCS2, {}},
        // Zero bytes on both sides of a unit boundary make no zero unit.
        {"UTF-16, zero bytes across units", bytes({0xFF, 0xFE, 'A', 0, 0, 0x42, 0, 0}), ceUCS2,
         QStringLiteral("A\u4200")},
        {"UTF-16 big-endian, zero unit inside", bytes({0xFE, 0xFF, 0, 'A', 0, 0, 0, 0, 0, 'B'}), ceUCS2BE,
         QStringLiteral("A\uFFFD\uFFFDB")},
        {"UTF-16 big-endian, zero bytes across units", bytes({0xFE, 0xFF, 0x41, 0, 0, 0x42}), ceUCS2BE,
         QStringLiteral("\u4100B")},
        // An odd last byte is a unit whose other byte is zero.
        {"odd UTF-16, zero unit then a last byte", bytes({0xFF, 0xFE, 'A', 0, 0, 0, 'B'}), ceUCS2,
         QStringLiteral("A\uFFFDB")},
        {"odd UTF-16, zero padding", bytes({0xFF, 0xFE, 'A', 0}) + QByteArray(7, '\0'), ceUCS2, QStringLiteral("A")},
        {"odd UTF-16 big-endian, zero padding", bytes({0xFE, 0xFF, 0, 'A', 0, 0, 0}), ceUCS2BE,
         QStringLiteral("A")},
    };
    expectConversions(cases);
}

// A zero byte in a book without a mark must not decide its encoding: the
// text on both sides of it counts, and the character it broke counts neither
// way. A check that stopped at the first zero would take an ASCII line, a
// zero and then Chinese UTF-8 for GBK.
TEST_F(ArxTextFileTest, ZeroBytesDoNotDecideTheEncoding)
{
    const QByteArray zhong = QStringLiteral("中").toUtf8(); // E4 B8 AD
    const QByteArray wen = QStringLiteral("文").toUtf8();   // E6 96 87
    const QByteArray gbk = platform::encodeAnsi(QStringLiteral("中文"));
    const QByteArray zero(1, '\0');
    const DetectionCase cases[] = {
        {"UTF-8 after ASCII and a zero", "abc" + zero + zhong + wen, ceUTF8NoBOM},
        {"UTF-8 after a leading zero", zero + zhong + wen, ceUTF8NoBOM},
        {"UTF-8 with zero padding", zhong + wen + QByteArray(9, '\0'), ceUTF8NoBOM},
        {"UTF-8, zero for a lead byte", zhong + zero + wen.mid(1) + zhong, ceUTF8NoBOM},
        {"UTF-8, zero for a middle byte", zhong + wen.left(1) + zero + wen.mid(2) + zhong, ceUTF8NoBOM},
        {"UTF-8, zero for a last byte after ASCII", "abc" + wen.left(2) + zero + zhong, ceUTF8NoBOM},
        {"UTF-8 broken after the zero too", zhong + zero + "\xE0\x80" + zhong, ceANSI},
        {"UTF-8 broken before the zero too", zhong + "\xE0\x80" + zero + zhong, ceANSI},
        {"more continuation bytes than a zero broke", zhong + zero + "\x80\x80\x80\x80" + zhong, ceANSI},
        {"GBK after ASCII and a zero", "abc" + zero + gbk, ceANSI},
        {"GBK on both sides of a zero", gbk + zero + gbk, ceANSI},
        {"UTF-16 text without a mark", bytes({'A', 0, 'B', 0, 0x2D, 0x4E}), ceANSI},
        {"only zeros", QByteArray(9, '\0'), ceANSI},
    };
    expectDetected(cases);
}

// A character cut short is forgiven where the text or a zero ends it, and
// nowhere else: two lead bytes in a row at such an end are GBK, not UTF-8.
TEST_F(ArxTextFileTest, OnlyTheLastCharacterBeforeAnEndMayBeCut)
{
    const QByteArray zhong = QStringLiteral("中").toUtf8(); // E4 B8 AD
    const QByteArray wen = QStringLiteral("文").toUtf8();   // E6 96 87
    const QByteArray zero(1, '\0');
    const DetectionCase cases[] = {
        {"cut at the end", zhong + wen.left(2), ceUTF8NoBOM},
        {"cut before a zero", zhong + wen.left(2) + zero + zhong, ceUTF8NoBOM},
        {"GBK ending in two lead bytes", QByteArray("0\xC4\xB5\xC7\xCD"), ceANSI},
        {"two cut starts at the end", zhong + "\xE6\xE6\x96", ceANSI},
        {"GBK ending in two lead bytes before a zero", QByteArray("0\xC4\xB5\xC7\xCD") + zero + "\xC4\xB5", ceANSI},
    };
    expectDetected(cases);
}

// A long text is checked in pieces: no piece may end inside a character,
// and what comes after the first piece still counts.
TEST_F(ArxTextFileTest, EncodingOfALongTextIsJudgedOnTheWholeText)
{
    const QByteArray chinese = QStringLiteral("中文").toUtf8().repeated(20000); // 120 KB, no byte below 80
    const QByteArray ascii(100000, 'a');
    const QByteArray gbk = platform::encodeAnsi(QStringLiteral("中文"));
    const QByteArray zero(1, '\0');
    const DetectionCase cases[] = {
        {"UTF-8 without a byte below 80", chinese, ceUTF8NoBOM},
        {"the same shifted by one", "a" + chinese + "\n" + chinese, ceUTF8NoBOM},
        {"the same shifted by two", "ab" + chinese, ceUTF8NoBOM},
        {"ASCII, then UTF-8", ascii + chinese.left(6), ceUTF8NoBOM},
        {"ASCII, then GBK", ascii + gbk, ceANSI},
        {"UTF-8 with a zero after the first piece", chinese + zero + chinese, ceUTF8NoBOM},
        {"UTF-8, a zero, then GBK", chinese + zero + gbk, ceANSI},
    };
    expectDetected(cases);
}

TEST_F(ArxTextFileTest, ToAnsiKeepsAnsiBytesAndEncodesTheRest)
{
    const QByteArray gbk("\xD6\xD0\xCE\xC4?\xFF" "a");
    load(gbk);
    EXPECT_EQ(file->ToANSI(ceANSI), gbk) << "the bytes as they are, bad ones too";
    EXPECT_EQ(file->ToANSI(TCharEncode(9)), gbk);

    load("\xEF\xBB\xBF" + QStringLiteral("中文😀ก").toUtf8());
    EXPECT_EQ(file->ToANSI(ceUTF8), QByteArray("\xD6\xD0\xCE\xC4??"));

    load(bytes({0xFE, 0xFF, 0x4E, 0x2D, 0xD8, 0x3D, 0xDE, 0x00, 0, 'a'}));
    EXPECT_EQ(file->ToANSI(ceUCS2BE), QByteArray("\xD6\xD0?a"));

    load(bytes({0xFF, 0xFE, 0x2D, 0x4E, 0, 0, 0x87, 0x65}));
    EXPECT_EQ(file->ToANSI(ceUCS2), QByteArray("\xD6\xD0?\xCE\xC4"));

    load(kBig5Zhong + kBig5Wen + "\x9D\xF8");
    EXPECT_EQ(file->ToANSI(ceBig5), QByteArray("\xD6\xD0\xCE\xC4\x86\xAC"));
    EXPECT_EQ(file->ToANSI(ceANSI), kBig5Zhong + kBig5Wen + "\x9D\xF8");

    load("\xD6\xD0" + kGb18030Ext);
    EXPECT_EQ(file->ToANSI(ceGB18030), QByteArray("\xD6\xD0?"));
}

// ToANSI ends where ToUCS2 ends: the zero padding at the end of the file is
// dropped, a zero inside the text is kept as the byte it is (ANSI) or
// becomes '?' with the U+FFFD it reads as (the others).
TEST_F(ArxTextFileTest, ToAnsiDropsTheZeroPaddingOnly)
{
    load(QByteArray("\xD6\xD0\0a\0\0\0\0\0\0\0\0\0", 13));
    EXPECT_EQ(file->ToANSI(ceANSI), QByteArray("\xD6\xD0\0a", 4));
    EXPECT_EQ(file->ToANSI(ceUTF8NoBOM), QByteArray("??\?a"));

    load(QByteArray(9, '\0'));
    EXPECT_TRUE(file->ToANSI(ceANSI).isEmpty());
}

TEST_F(ArxTextFileTest, EachLoadReplacesTheBuffer)
{
    load(QStringLiteral("很长的一段文字").toUtf8());
    load("ab");
    EXPECT_EQ(file->ToUCS2(ceANSI), QStringLiteral("ab"));
    EXPECT_EQ(file->ToUCS2(ceUTF8NoBOM), QStringLiteral("ab"));
}

// Taking the text decodes a long book in stretches of a megabyte and gives
// the bytes back behind it; no stretch may cut a character or an ill-formed
// part in two, and a zero unit shows the same on either side of a cut. Each
// book is shifted so that the first cut falls at every place inside its
// repeated unit.
TEST_F(ArxTextFileTest, TakingTheTextGivesExactlyWhatConvertingGives)
{
    const QByteArray gbk = platform::encodeAnsi(QStringLiteral("中文"));
    const QByteArray utf8 = QStringLiteral("中😀é").toUtf8();
    const QByteArray zero(1, '\0');
    struct Case {
        const char* name;
        QByteArray mark;
        QByteArray pad; // one shift step
        QByteArray unit;
        TCharEncode encode;
    };
    const Case cases[] = {
        {"GBK", {}, "a", gbk + "\x81\x30\xFF" + gbk + kGb18030Ext + "\x81" + zero, ceANSI},
        {"UTF-8", {}, "a", utf8 + "\xE4\xB8" + utf8 + "\x80\x80\x80\x80\x80\xF0\x9F" + zero + "\xE4" + zero,
         ceUTF8NoBOM},
        {"UTF-8 with mark", "\xEF\xBB\xBF", "a", utf8, ceUTF8},
        {"UTF-16", "\xFF\xFE", QByteArray("A\0", 2), QByteArray("\x2D\x4E\0\0\x3D\xD8\x00\xDE", 8), ceUCS2},
        {"UTF-16 big-endian", "\xFE\xFF", QByteArray("\0A", 2), QByteArray("\x4E\x2D\0\0\xD8\x3D\xDE\x00", 8),
         ceUCS2BE},
        {"GB18030", {}, "a", gbk + kGb18030Ext + "\x95\x32" + zero + "\x81\x30\xFF" + kGb18030Ext, ceGB18030},
        // A pair that the Hong Kong table refuses and code page 950 reads,
        // a two-character pair, one beyond the BMP, bad bytes.
        {"Big5", {}, "a", kBig5Zhong + "\xA1\xFE\x88\x62\x87\x45\xA4" + zero + "\xFF\xA3\xE1" + kBig5Wen + "\x80",
         ceBig5},
    };
    const qsizetype units = ((qsizetype(17) << 16) / 16); // just over the first megabyte, in 16-byte units
    for (const Case& c : cases) {
        const QByteArray body = c.unit.repeated(units * 16 / c.unit.size());
        for (qsizetype shift = 0; shift * c.pad.size() < c.unit.size(); ++shift) {
            SCOPED_TRACE(std::string(c.name) + " shifted by " + std::to_string(shift));
            load(c.mark + c.pad.repeated(shift) + body);
            const QString converted = file->ToUCS2(c.encode);
            ASSERT_GT(converted.size(), 1 << 18);
            ASSERT_FALSE(converted.contains(QChar(u'\0'))) << "every zero unit shows as U+FFFD";
            ASSERT_TRUE(file->TakeUCS2(c.encode) == converted);
            ASSERT_TRUE(file->ToUCS2(c.encode).isEmpty()) << "the bytes are gone";
        }
    }
    EXPECT_TRUE(file->TakeUCS2(ceANSI).isEmpty()) << "nothing loaded, nothing to take";
}

TEST_F(ArxTextFileTest, CorpusGbkReadsAsItsUtf8Twin)
{
    const QString dir = QStringLiteral(READER_CORPUS_DIR "/");
    const QByteArray utf8 = readAll(dir + "sample.utf8.txt");
    ASSERT_FALSE(utf8.isEmpty());
    const QString expected = QString::fromUtf8(utf8);

    file->Load(dir + "sample.gbk.txt");
    EXPECT_EQ(file->GetCharEncode(), ceANSI);
    const QString fromGbk = file->ToUCS2(ceANSI);
    EXPECT_EQ(fromGbk.size(), expected.size());
    EXPECT_TRUE(fromGbk == expected);

    file->Load(dir + "sample.utf8.txt");
    EXPECT_EQ(file->GetCharEncode(), ceUTF8NoBOM);
    EXPECT_TRUE(file->ToUCS2(ceUTF8NoBOM) == expected);
}

namespace {

// Where two texts first differ, for a message that says more than "not equal".
std::string firstDifference(const QString& actual, const QString& expected)
{
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) {
        ++i;
    }
    if (i == actual.size() && i == expected.size()) {
        return "equal";
    }
    return "differ at " + std::to_string(i) + ": \"" + actual.mid(i, 12).toStdString() + "\" instead of \""
        + expected.mid(i, 12).toStdString() + "\"";
}

// The lines of a text, each with its line end.
QList<QByteArray> linesOf(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = text.indexOf("\r\n", from);
        const qsizetype next = end < 0 ? text.size() : end + 2;
        lines.append(text.mid(from, next - from));
        from = next;
    }
    return lines;
}

} // namespace

// Real texts in each code page a book comes in, long and a few hundred bytes
// short: each is guessed right and reads as the UTF-8 text it was made from.
TEST_F(ArxTextFileTest, RealTextsAreGuessedAndReadAsWritten)
{
    struct Case {
        const char* name;
        QString path;
        QString reference; // the same text in UTF-8
        TCharEncode detected;
    };
    const Case cases[] = {
        {"GBK book", corpusFile("sample.gbk.txt"), corpusFile("sample.utf8.txt"), ceANSI},
        {"UTF-8 book", corpusFile("sample.utf8.txt"), corpusFile("sample.utf8.txt"), ceUTF8NoBOM},
        {"Big5 book", encodingsFile("sample.big5.txt"), encodingsFile("sample.big5.utf8.txt"), ceBig5},
        {"GB18030 book with four-byte characters", encodingsFile("sample.gb18030.txt"),
         encodingsFile("sample.gb18030.utf8.txt"), ceGB18030},
        {"short GBK", encodingsFile("short.gbk.txt"), encodingsFile("short.gbk.utf8.txt"), ceANSI},
        {"short Big5 as code page 950 writes it", encodingsFile("short.big5.txt"),
         encodingsFile("short.big5.utf8.txt"), ceBig5},
        {"short Big5 with Hong Kong characters", encodingsFile("short.hkscs.txt"),
         encodingsFile("short.hkscs.utf8.txt"), ceBig5},
        {"short GB18030", encodingsFile("short.gb18030.txt"), encodingsFile("short.gb18030.utf8.txt"), ceGB18030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray reference = readAll(c.reference);
        ASSERT_FALSE(reference.isEmpty());
        const QString expected = QString::fromUtf8(reference);
        file->Load(c.path);
        EXPECT_EQ(file->GetCharEncode(), c.detected);
        const QString text = file->ToUCS2(c.detected);
        EXPECT_EQ(firstDifference(text, expected), "equal");
        EXPECT_TRUE(file->TakeUCS2(c.detected) == text);
    }
}

// GB18030 is a superset of GBK: a GBK book reads the same under either, and
// its bytes come back from either.
TEST_F(ArxTextFileTest, GbkBookReadsTheSameAsGb18030)
{
    file->Load(corpusFile("sample.gbk.txt"));
    EXPECT_EQ(firstDifference(file->ToUCS2(ceGB18030), file->ToUCS2(ceANSI)), "equal");
    EXPECT_TRUE(file->ToANSI(ceGB18030) == file->ToANSI(ceANSI));
}

// The guess reads a sample: a GBK book whose first four-byte character
// stands after it is taken for GBK, and still reads every such character.
TEST_F(ArxTextFileTest, FourByteCharactersBeyondTheSampleReadExactly)
{
    const QString line = QStringLiteral("　　第一章，床前明月光，疑是地上霜。\r\n");
    const QByteArray gbkLines = platform::encodeAnsi(line.repeated(20000));
    const QByteArray late = "\xB0\xA1" + kGb18030Ext + "\x81\x30\x81\x30\xB0\xA1";
    load(gbkLines + gbkLines + late + gbkLines.first(1000));
    ASSERT_EQ(file->GetCharEncode(), ceANSI) << "the sample holds no four-byte sequence";
    const QString text = file->TakeUCS2(ceANSI);
    EXPECT_EQ(text.sliced(2 * line.size() * 20000, 5), QStringLiteral("啊\U00020000\u0080啊"));
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
}

// On a few hundred bytes uchardet names all sorts of charsets, GB18030 for
// Big5 among them. Every piece of a book, from one line to a few, must still
// read as it was written: a GBK piece never as Big5, a Big5 piece never as
// GBK. Only a Big5 chapter heading alone is too short to tell: GBK reads it
// as cleanly, and GBK is what such a text is taken for.
TEST_F(ArxTextFileTest, ShortPiecesOfABookReadAsWritten)
{
    struct Case {
        const char* name;
        QString path;
        QString reference;
        qsizetype shortest; // the fewest bytes a piece must have to be told
    };
    const Case cases[] = {
        {"GBK, traditional characters", corpusFile("sample.gbk.txt"), corpusFile("sample.utf8.txt"), 0},
        {"GBK, simplified", encodingsFile("short.gbk.txt"), encodingsFile("short.gbk.utf8.txt"), 0},
        {"Big5", encodingsFile("sample.big5.txt"), encodingsFile("sample.big5.utf8.txt"), 30},
        {"Big5, Taiwan", encodingsFile("short.big5.txt"), encodingsFile("short.big5.utf8.txt"), 30},
        {"Big5, Hong Kong", encodingsFile("short.hkscs.txt"), encodingsFile("short.hkscs.utf8.txt"), 30},
        {"GB18030", encodingsFile("sample.gb18030.txt"), encodingsFile("sample.gb18030.utf8.txt"), 0},
    };
    for (const Case& c : cases) {
        const QList<QByteArray> lines = linesOf(readAll(c.path));
        const QList<QByteArray> references = linesOf(readAll(c.reference));
        ASSERT_EQ(lines.size(), references.size()) << c.name;
        for (qsizetype first = 0; first < std::min<qsizetype>(lines.size(), 150); ++first) {
            for (qsizetype count : {1, 2, 3, 5}) {
                QByteArray piece;
                QByteArray reference;
                for (qsizetype i = first; i < std::min(first + count, lines.size()); ++i) {
                    piece += lines[i];
                    reference += references[i];
                }
                if (piece.size() < c.shortest) {
                    continue;
                }
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " lines from line "
                             + std::to_string(first) + ", " + std::to_string(piece.size()) + " bytes");
                load(piece);
                EXPECT_EQ(firstDifference(file->ToUCS2(file->GetCharEncode()), QString::fromUtf8(reference)),
                          "equal");
            }
        }
    }
}

// GB18030 and Big5 keep the conventions of code page 936: a bad byte is one
// U+FFFD and the text goes on after it, a zero byte inside the text shows as
// U+FFFD, the zeros that reach the end are padding. Taking gives the same.
TEST_F(ArxTextFileTest, Gb18030AndBig5ReadDamageAsGbkDoes)
{
    const QByteArray zero(1, '\0');
    const ConversionCase cases[] = {
        {"Big5", kBig5Zhong + kBig5Wen, ceBig5, QStringLiteral("中文")},
        {"Big5, zero inside", kBig5Zhong + zero + kBig5Wen, ceBig5, QStringLiteral("中\uFFFD文")},
        {"Big5, lead byte before a zero", "\xA4" + zero + kBig5Wen, ceBig5, QStringLiteral("\uFFFD\uFFFD文")},
        {"Big5, zeros at the end", kBig5Zhong + QByteArray(9, '\0'), ceBig5, QStringLiteral("中")},
        {"Big5, byte no character starts with", "\xFF" + kBig5Zhong + "\xFF" "a", ceBig5,
         QStringLiteral("\uFFFD中\uFFFDa")},
        {"Big5, lead byte before a byte no character ends with", "\xA4" "1b" + kBig5Wen, ceBig5,
         QStringLiteral("\uFFFD1b文")},
        {"Big5, cut at the end", kBig5Zhong + "\xA4", ceBig5, QStringLiteral("中\uFFFD")},
        // Code page 950 writes these; the Hong Kong table lacks them.
        {"Big5, code page 950's ／ ＼ € 十", "\xA1\xFE\xA2\x40\xA3\xE1\xA2\xCC", ceBig5, QStringLiteral("／＼€十")},
        {"Big5, Hong Kong characters", "\x9D\xF8\x9D\xEE", ceBig5, QStringLiteral("啲㗎")},
        {"Big5, Hong Kong character beyond the BMP", "\x87\x45", ceBig5, QStringLiteral("\U00027267")},
        {"Big5, Hong Kong letter with two marks", "\x88\x62", ceBig5, QStringLiteral("\u00CA\u0304")},
        {"GB18030, two-byte", "\xD6\xD0\xCE\xC4", ceGB18030, QStringLiteral("中文")},
        {"GB18030, four-byte", kGb18030Ext + "\x81\x34\xD7\x34", ceGB18030, QStringLiteral("\U00020000ᠮ")},
        {"GB18030, four-byte cut at the end", "\xD6\xD0\x95\x32\x82", ceGB18030, QStringLiteral("中\uFFFD2\uFFFD")},
        {"GB18030, zero inside a four-byte sequence", "\x95\x32" + zero + "\x36\xD6\xD0", ceGB18030,
         QStringLiteral("\uFFFD2\uFFFD6中")},
        {"GB18030, zero inside", "\xD6\xD0" + zero + kGb18030Ext, ceGB18030, QStringLiteral("中\uFFFD\U00020000")},
        {"GB18030, zeros at the end", kGb18030Ext + QByteArray(9, '\0'), ceGB18030, QStringLiteral("\U00020000")},
        {"GB18030 has no one-byte euro", "\x80" "a", ceGB18030, QStringLiteral("\uFFFDa")},
        {"GB18030, byte no character starts with", "\xFF\xD6\xD0", ceGB18030, QStringLiteral("\uFFFD中")},
    };
    expectConversions(cases);
}

// Damage does not move the guess: zero bytes and stray bytes leave a book
// in its code page. A stray byte is as bad for a Big5 reading as for a GBK
// one, so it must not tip a GBK text over to Big5, however many there are;
// nor does it put a Big5 or GB18030 book back to GBK, though uchardet gives
// up on Big5 at the first bad byte.
TEST_F(ArxTextFileTest, DamageDoesNotChangeTheGuess)
{
    const auto insertAfterLines = [](QByteArray text, const QByteArray& damage, int times) {
        qsizetype at = 0;
        for (int i = 0; i < times; ++i) {
            at = text.indexOf("\r\n", at) + 2;
            text.insert(at, damage);
            at += damage.size();
        }
        return text;
    };
    const QByteArray gbk = readAll(encodingsFile("short.gbk.txt"));
    const QByteArray big5 = readAll(encodingsFile("short.big5.txt"));
    const QByteArray gb18030 = readAll(encodingsFile("short.gb18030.txt"));
    const QByteArray zero(1, '\0');
    const DetectionCase cases[] = {
        {"GBK with zero bytes", insertAfterLines(gbk, zero, 3), ceANSI},
        {"GBK with stray bytes", insertAfterLines(gbk, "\xFF", 3), ceANSI},
        {"GBK with lone lead bytes", insertAfterLines(gbk, "\xB0", 3), ceANSI},
        // Below its heading this text is valid Big5 throughout; a few codes
        // that GBK leaves to its users (and Big5 fills) must not make it Big5.
        {"GBK with user-defined codes", insertAfterLines(gbk.mid(gbk.indexOf("\r\n") + 2), "\xA1\x40", 2), ceANSI},
        {"Big5 with zero bytes", insertAfterLines(big5, zero, 3), ceBig5},
        {"Big5 with a zero byte inside a character", big5.left(20) + zero + big5.mid(20), ceBig5},
        {"Big5 with stray bytes", insertAfterLines(big5, "\xFF", 2), ceBig5},
        {"GB18030 with zero bytes", insertAfterLines(gb18030, zero, 2), ceGB18030},
        {"GB18030 with a stray byte", insertAfterLines(gb18030, "\xFF", 1), ceGB18030},
    };
    expectDetected(cases);
}

// A long book is judged by its start and its middle, so what decides it may
// lie far from the first bytes.
TEST_F(ArxTextFileTest, LongBooksAreJudgedByTheirStartAndMiddle)
{
    const QByteArray gbk = readAll(corpusFile("sample.gbk.txt"));
    const QByteArray big5 = readAll(encodingsFile("sample.big5.txt"));
    const QByteArray preface = QByteArray("Preface, in English only.\r\n").repeated(12000); // 324 KB
    const QByteArray fourByte = "\xD6\xD0" + kGb18030Ext + "\r\n";
    ASSERT_GT(gbk.size(), 300000);
    // A line start a little past the middle, where the second look begins.
    const qsizetype middle = gbk.indexOf("\r\n", gbk.size() / 2 + 100) + 2;
    const DetectionCase cases[] = {
        {"GBK book", gbk, ceANSI},
        {"Big5 after a long preface", preface + big5 + preface, ceBig5},
        {"GB18030 characters in the middle", gbk.left(middle) + fourByte + gbk.mid(middle), ceGB18030},
        {"GB18030 characters at the start", fourByte + gbk, ceGB18030},
    };
    expectDetected(cases);
}

TEST_F(ArxTextFileTest, MissingFileLoadsAsNothing)
{
    load("old text");
    file->Load(app.file("missing.txt"));
    expectEmpty();
}

// A directory entry with a size whose contents cannot be read, even by root.
TEST_F(ArxTextFileTest, UnreadableFileLoadsAsZeroBytes)
{
    const QString path = QStringLiteral("/sys/bus/pci/rescan");
    QFile probe(path);
    if (!QFileInfo::exists(path) || QFileInfo(path).size() == 0 || probe.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "needs a write-only sysfs file";
    }
    load("old text");
    file->Load(path);
    expectEmpty();
}

// Only the size found before the read is read, and a file that turns out
// shorter leaves zero bytes where data was expected.
TEST_F(ArxTextFileTest, SizeChangesBetweenQueryAndRead)
{
    // procfs lists its files with size 0 whatever they hold.
    file->Load(QStringLiteral("/proc/self/status"));
    expectEmpty();

    // sysfs lists a page (4096 bytes) and reads a few.
    const QString shorter = QStringLiteral("/sys/devices/system/cpu/online");
    const QByteArray content = readAll(shorter);
    if (QFileInfo(shorter).size() <= content.size() || content.isEmpty()) {
        GTEST_SKIP() << "needs a sysfs file shorter than its listed size";
    }
    file->Load(shorter);
    EXPECT_EQ(file->ToANSI(ceANSI), content);
}

// A 32-bit size must not wrap: a 4 GiB + 8 byte book is refused, not loaded
// as its last 8 bytes. Sparse files, so no gigabytes reach the disk.
TEST_F(ArxTextFileTest, RefusesFilesOfTwoGigabytesLessFourOrMore)
{
    const qint64 sizes[] = {TArxTextFile::MaxDataSize + 1, qint64(1) << 31, (qint64(1) << 32) + 8};
    for (qint64 size : sizes) {
        SCOPED_TRACE(size);
        const QString path = app.write("huge.txt", "abc");
        ASSERT_TRUE(QFile::resize(path, size));
        load("old text");
        try {
            file->Load(path);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QStringLiteral("文件太大"))) << e.what();
            EXPECT_TRUE(message.contains(path)) << e.what();
        }
        expectEmpty();
        QFile::remove(path);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Caps the address space a little above what the process uses now, then
// loads: the exit code tells what happened (0: out of memory, component empty).
int LoadUnderCappedMemory(TArxTextFile& file, const QString& path)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 3;
    }
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages * 4096 + (qint64(256) << 20));
    setrlimit(RLIMIT_AS, &limit);
    try {
        file.Load(path);
    } catch (const std::bad_alloc&) {
        return file.GetCharEncode() == ceANSI && file.ToANSI(ceANSI).isEmpty() ? 0 : 2;
    }
    return 1;
}

} // namespace

// Out of memory: the allocator's error reaches the caller and the previous
// book is gone. Runs in a child process (the address space cap must not
// reach the other tests); AddressSanitizer cannot live under such a cap.
TEST_F(ArxTextFileTest, OutOfMemoryLeavesTheComponentEmpty)
{
    const QString path = app.write("big.txt", "abc");
    ASSERT_TRUE(QFile::resize(path, qint64(1) << 30));
    load("old text");
    EXPECT_EXIT(std::_Exit(LoadUnderCappedMemory(*file, path)), ::testing::ExitedWithCode(0), "");
}
#endif
