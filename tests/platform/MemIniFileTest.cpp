/*
 * Tests the in-memory INI file: parsing of lines, sections and keys; integer reading; writing and
 * flushing to disk while keeping or changing the encoding; flush failures; and tolerance of bad
 * input. FileBytes builds file contents in each encoding with its byte order mark, encoding UTF-16
 * by hand one code unit at a time. FromText loads text straight into memory without any file.
 * Tests that use a file get a fresh directory from TempAppDir, and FileSizeLimit caps the size of
 * written files so that a flush fails partway through.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <climits>
#include <random>
#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/MemIniFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempAppDir.h"

namespace {

using TEncoding = TMemIniFile::TEncoding;

// QString iterates UTF-16 code units, so a character outside the BMP comes out as two surrogate
// units. For example, 'A' (0x0041) becomes 41 00 in little-endian order and 00 41 in big-endian
// order.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

// Each Unicode encoding gets its byte order mark in front of the text; Ansi has no mark and falls
// through to the code page encoder after the switch.
QByteArray FileBytes(const QString& text, TEncoding encoding)
{
    switch (encoding) {
    case TEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TEncoding::Utf16LE:
        return QByteArray("\xFF\xFE") + Utf16(text, false);
    case TEncoding::Utf16BE:
        return QByteArray("\xFE\xFF") + Utf16(text, true);
    case TEncoding::Ansi:
        break;
    }
    return platform::encodeAnsi(text);
}

// Splits only on '\n', so any '\r' stays in the lines handed to SetStrings.
TMemIniFile FromText(const QString& text)
{
    TMemIniFile ini;
    ini.SetStrings(text.split(u'\n'));
    return ini;
}

} // namespace

TEST(MemIniFileRead, LinesSectionsAndKeys)
{
    // The text exercises one parsing rule per line: a key before any section, spaces inside and
    // around brackets, a ';' comment, spaces around key and value, '=' inside a value, an empty
    // value, a line without '=', and a second section.
    const TMemIniFile ini = FromText(QStringLiteral(
        "orphan=before any section\n"
        "  [ 字体 ]  \n"
        "; Name=commented out\n"
        "   Name =  宋体  \n"
        "Path=C:\\a=b\\c.txt\n"
        "Empty=\n"
        "no equals sign\n"
        "[Other]\n"
        "Name=second section\n"));
    // Key lookup ignores case ("name" finds "Name"), and the value comes back trimmed.
    EXPECT_EQ(ini.ReadString(QStringLiteral("字体"), QStringLiteral("name"), "d"), QStringLiteral("宋体"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("字体"), QStringLiteral("Path"), "d"), QStringLiteral("C:\\a=b\\c.txt"))
        << "the first '=' splits";
    EXPECT_EQ(ini.ReadString(QStringLiteral("字体"), QStringLiteral("Empty"), "d"), QString())
        << "an empty value is not the default";
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("字体"), QStringLiteral("Empty")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("字体"), QStringLiteral("no equals sign"), "d"), "d");
    // Section lookup ignores case too.
    EXPECT_EQ(ini.ReadString(QStringLiteral("OTHER"), QStringLiteral("NAME"), "d"), "second section");
    // A key that comes before the first section belongs to no section, and no section with an
    // empty name exists.
    EXPECT_EQ(ini.ReadString(QStringLiteral("字体"), QStringLiteral("orphan"), "d"), "d");
    EXPECT_FALSE(ini.SectionExists(QString()));
    EXPECT_EQ(ini.ReadString(QStringLiteral("missing"), QStringLiteral("Name"), "d"), "d");
}

TEST(MemIniFileRead, Integers)
{
    struct Case {
        const char* value;
        int expected;
    };
    const int def = 4242;
    // Decimal, 0x or 0X, '$' and a sign in front of '$' are accepted; anything else, or anything
    // beyond 32 bits, gives the default. Hex is read as 32 unsigned bits, so "$FFFFFFFF" gives -1,
    // while decimal "2147483648" and hex "0x100000000" (33 bits) both give the default.
    const Case cases[] = {
        {"1000", 1000},       {"0x3E8", 1000},          {"0X3e8", 1000},         {"$3E8", 1000},
        {"-14", -14},         {"+7", 7},                {"-$10", -16},           {"0", 0},
        {"fast", def},        {"", def},                {"12abc", def},          {"1 000", def},
        {"0x", def},          {"$", def},               {"-", def},              {"0x1G", def},
        {"2147483647", INT_MAX}, {"2147483648", def},   {"-2147483648", INT_MIN}, {"-2147483649", def},
        {"$FFFFFFFF", -1},    {"0xFFFFFF", 16777215},   {"0x100000000", def},    {"99999999999999999999", def},
    };
    for (const Case& c : cases) {
        const TMemIniFile ini = FromText(QStringLiteral("[s]\nk=") + QString::fromUtf8(c.value));
        EXPECT_EQ(ini.ReadInteger("s", "k", def), c.expected) << "value \"" << c.value << '"';
    }
}

TEST(MemIniFileRead, DuplicateSectionsMergeAndFirstKeyWins)
{
    // [A] merges into [a]. Reading returns the first k (1), and the write replaces that same line,
    // so k=2 stays below it in the output. GetStrings ends each section with a blank line.
    TMemIniFile ini = FromText(QStringLiteral("[a]\nk=1\n[b]\nx=1\n[A]\nk=2\nm=3\n"));
    EXPECT_EQ(ini.ReadInteger("a", "k", 0), 1);
    EXPECT_EQ(ini.ReadInteger("a", "m", 0), 3) << "keys of the repeated section are not lost";
    ini.WriteInteger("a", "k", 9);
    EXPECT_EQ(ini.ReadInteger("a", "k", 0), 9) << "the write goes where the read looks";
    EXPECT_EQ(ini.GetStrings(),
              QStringList({"[a]", "k=9", "k=2", "m=3", "", "[b]", "x=1", ""}));
}

// In a new file, sections appear in the order they were first written and keys in the order they
// were added. Lines end in CRLF, a blank line follows each section, the text is encoded in code
// page 936 without a mark, and -0x0F is written in decimal as -15.
TEST(MemIniFileWrite, NewFileLayoutInCodePage936)
{
    TempAppDir app;
    TMemIniFile ini(app.file("Config.ini"));
    ini.WriteString(QStringLiteral("文件列表"), QStringLiteral("文件0"), QStringLiteral("D:\\小说\\书.txt"));
    ini.WriteInteger(QStringLiteral("字体"), "Size", 11);
    ini.WriteInteger(QStringLiteral("字体"), "Height", -0x0F);
    ini.WriteString(QStringLiteral("文件列表"), QStringLiteral("文件1"), "b");
    ini.UpdateFile();
    EXPECT_EQ(app.read("Config.ini"),
              platform::encodeAnsi(QStringLiteral("[文件列表]\r\n文件0=D:\\小说\\书.txt\r\n文件1=b\r\n\r\n"
                                                  "[字体]\r\nSize=11\r\nHeight=-15\r\n\r\n")));
    EXPECT_FALSE(app.read("Config.ini").startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList{"Config.ini"})
        << "no temporary file is left behind";
}

TEST(MemIniFileWrite, KeepsOrderRewritesInPlaceAndAppends)
{
    TempAppDir app;
    app.write("Config.ini", "[B]\r\nscrolltime=0x3E8\r\nPageTime=3\r\n; note\r\n[A]\r\nx=1\r\n");
    TMemIniFile ini(app.file("Config.ini"));
    // The key is written with a different case than the file uses; the expected output shows the
    // written spelling replacing the old one in place, and 0x3E8 rewritten in decimal as 1000.
    ini.WriteInteger("b", "ScrollTime", ini.ReadInteger("B", "ScrollTime", 0));
    // A new key goes to the end of its section and a new section to the end of the file.
    ini.WriteInteger("B", "New", 5);
    ini.WriteInteger("C", "k", 1);
    ini.UpdateFile();
    EXPECT_EQ(app.read("Config.ini"),
              "[B]\r\nScrollTime=1000\r\nPageTime=3\r\nNew=5\r\n\r\n[A]\r\nx=1\r\n\r\n[C]\r\nk=1\r\n\r\n");
}

TEST(MemIniFileWrite, EncodingOfTheFileReadIsKept)
{
    const QString original = QStringLiteral("[字体]\r\nName=宋体\r\n");
    const QString expected = QStringLiteral("[字体]\r\nName=黑体\r\n\r\n");
    // A file read in each of the four encodings is written back in the same one, mark included;
    // only the value and a closing blank line change.
    for (TEncoding encoding : {TEncoding::Ansi, TEncoding::Utf8, TEncoding::Utf16LE, TEncoding::Utf16BE}) {
        TempAppDir app;
        app.write("Config.ini", FileBytes(original, encoding));
        TMemIniFile ini(app.file("Config.ini"));
        EXPECT_EQ(ini.Encoding(), encoding);
        EXPECT_EQ(ini.ReadString(QStringLiteral("字体"), "Name", {}), QStringLiteral("宋体"));
        ini.WriteString(QStringLiteral("字体"), "Name", QStringLiteral("黑体"));
        ini.UpdateFile();
        EXPECT_EQ(app.read("Config.ini"), FileBytes(expected, encoding)) << int(encoding);
    }
}

TEST(MemIniFileWrite, TextBeyondCodePage936IsWrittenAsUtf8)
{
    struct Case {
        QString path;
        TEncoding written;
    };
    // A value that code page 936 cannot hold switches an Ansi file to UTF-8; FileBytes then
    // expects the UTF-8 mark in front.
    const Case cases[] = {
        {QStringLiteral("/home/user/كتب/رواية.txt"), TEncoding::Utf8},
        {QStringLiteral("/home/user/📚/书.txt"), TEncoding::Utf8},
        {QStringLiteral("/home/user/한국어.txt"), TEncoding::Utf8},
        // Code page 936 holds Cyrillic and kana: such a file stays as it was.
        {QStringLiteral("/home/user/Книги/かな.txt"), TEncoding::Ansi},
    };
    for (const Case& c : cases) {
        TempAppDir app;
        app.write("Config.ini", platform::encodeAnsi(QStringLiteral("[字体]\r\nName=宋体\r\n")));
        {
            TMemIniFile ini(app.file("Config.ini"));
            ini.WriteString(QStringLiteral("文件列表"), QStringLiteral("文件0"), c.path);
            ini.UpdateFile();
            EXPECT_EQ(ini.Encoding(), c.written);
        }
        EXPECT_EQ(app.read("Config.ini"),
                  FileBytes(QStringLiteral("[字体]\r\nName=宋体\r\n\r\n[文件列表]\r\n文件0=") + c.path + "\r\n\r\n",
                            c.written))
            << c.path.toStdString();
        const TMemIniFile reread(app.file("Config.ini"));
        EXPECT_EQ(reread.ReadString(QStringLiteral("文件列表"), QStringLiteral("文件0"), {}), c.path);
    }
}

TEST(MemIniFileWrite, LineBreakInValueCannotAddSectionsOrKeys)
{
    TempAppDir app;
    TMemIniFile ini(app.file("Config.ini"));
    ini.WriteString("files", "f0", "/tmp/a\r\n[字体]\nName=evil.txt");
    ini.UpdateFile();
    const TMemIniFile reread(app.file("Config.ini"));
    EXPECT_FALSE(reread.SectionExists(QStringLiteral("字体")));
    // Both the "\r\n" pair and the lone "\n" come back as spaces (two and one), so the line break
    // cannot start a new section line.
    EXPECT_EQ(reread.ReadString("files", "f0", {}), QStringLiteral("/tmp/a  [字体] Name=evil.txt"));
}

TEST(MemIniFileFlush, FailureThrowsNamingTheFileAndKeepsTheOldFile)
{
    TempAppDir app;
    // A directory stands where the file should be; UpdateFile must throw with the native path and
    // the unreadable-file text, and leave the directory in place.
    QDir(app.path()).mkdir("Config.ini");
    TMemIniFile onDirectory(app.file("Config.ini"));
    onDirectory.WriteInteger("s", "k", 1);
    try {
        onDirectory.UpdateFile();
        FAIL() << "writing over a directory succeeded";
    } catch (const std::runtime_error& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(app.file("Config.ini")))) << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("无法读取"))) << "there but unreadable: kept, not replaced";
    }
    EXPECT_TRUE(QFileInfo(app.file("Config.ini")).isDir());

    // With no parent directory the flush throws and creates nothing; an ini bound to no file name
    // also throws.
    TMemIniFile noParent(app.file("missing/Config.ini"));
    noParent.WriteInteger("s", "k", 1);
    EXPECT_THROW(noParent.UpdateFile(), std::runtime_error);
    EXPECT_FALSE(QFile::exists(app.file("missing/Config.ini")));

    TMemIniFile unbound;
    EXPECT_THROW(unbound.UpdateFile(), std::runtime_error);
}


TEST(MemIniFileFlush, FullDiskLeavesTheOldFileWhole)
{
    TempAppDir app;
    const QByteArray old = "[字体]\r\nSize=11\r\n\r\n";
    app.write("Config.ini", old);
    TMemIniFile ini(app.file("Config.ini"));
    for (int i = 0; i < 400; ++i) {
        // Each line "kN=" plus 40 'x' and CRLF takes about 46 bytes, so 400 of them come to well
        // over 18000 bytes, far past the 4096-byte cap below.
        ini.WriteString("big", QStringLiteral("k%1").arg(i), QString(40, u'x'));
    }
    {
        // The cap lasts only for this block, so the second UpdateFile after it succeeds with the
        // values still held in memory.
        FileSizeLimit limit(4096);
        EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
    }
    EXPECT_EQ(app.read("Config.ini"), old);
    EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList{"Config.ini"});
    EXPECT_EQ(ini.ReadString("big", "k399", {}), QString(40, u'x')) << "memory keeps the values";
    ini.UpdateFile();
    EXPECT_TRUE(app.read("Config.ini").contains("k399="));
}

TEST(MemIniFileBadInput, LoadsWithoutCrashAndKeepsWhatItCouldRead)
{
    // A fixed seed (7) gives the same 64 KiB of garbage on every run.
    std::mt19937 random(7);
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    for (char& byte : garbage) {
        byte = static_cast<char>(random());
    }
    const QByteArray longLine(10 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* value; // of [s] k, or nullptr when unreadable
    };
    // Cases whose value is nullptr check only the integer default and the write-back; the
    // odd-length UTF-16 cases end with a stray byte after the text, and the lone-CR case relies on
    // '\r' alone ending a line.
    const Case cases[] = {
        {"binary garbage", garbage, nullptr},
        {"garbage after a good key", "[s]\r\nk=ok\r\n" + garbage, "ok"},
        {"10 MB line", "[s]\r\n" + longLine + "\r\nk=ok\r\n" + longLine, "ok"},
        {"10 MB value", "[s]\r\nk=" + longLine + "\r\n", nullptr},
        {"section without ]", "[s\r\nk=no\r\n", nullptr},
        {"key without =", "[s]\r\nk\r\nk ok\r\n", nullptr},
        {"invalid integer", "[s]\r\nk=12x\r\n", "12x"},
        {"duplicate section and key", "[s]\r\nk=ok\r\n[S]\r\nk=no\r\n", "ok"},
        {"odd-length UTF-16", QByteArray("\xFF\xFE") + Utf16("[s]\r\nk=ok", false) + 'z', "ok"},
        {"odd-length UTF-16 BE", QByteArray("\xFE\xFF") + Utf16("[s]\r\nk=ok", true) + 'z', "ok"},
        {"only a UTF-8 mark", "\xEF\xBB\xBF", nullptr},
        {"only a UTF-16 mark", "\xFF\xFE", nullptr},
        {"only a UTF-16 BE mark", "\xFE\xFF", nullptr},
        {"NUL bytes", QByteArray("[s]\r\nk=ok\r\n\0\0\0[t]\r\n", 19), "ok"},
        {"lone CR line ends", "[s]\rk=ok\r", "ok"},
        {"broken UTF-8", "\xEF\xBB\xBF[s]\r\nk=ok\r\nj=\xC3\x28\xFF\r\n", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppDir app;
        app.write("Config.ini", c.bytes);
        TMemIniFile ini(app.file("Config.ini"));
        EXPECT_EQ(ini.ReadInteger("s", "k", 77), 77) << "no case holds a valid integer";
        if (c.value) {
            EXPECT_EQ(ini.ReadString("s", "k", "default"), QString::fromUtf8(c.value));
        }
        ini.WriteInteger("written", "n", 5);
        // ASSERT ends this case on a throw, since rereading an unwritten file would prove nothing.
        ASSERT_NO_THROW(ini.UpdateFile());
        const TMemIniFile reread(app.file("Config.ini"));
        EXPECT_EQ(reread.ReadInteger("written", "n", 0), 5);
        if (c.value) {
            EXPECT_EQ(reread.ReadString("s", "k", "default"), QString::fromUtf8(c.value));
        }
    }
}
