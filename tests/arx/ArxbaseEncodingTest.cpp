/*
 * Checks the hex and URL encoders. StrToHex gives two upper-case digits per byte with an optional
 * separator, where a zero separator means none. HexCharToChar reads a digit pair in either case,
 * and UrlEncode escapes every byte.
 */
#include <gtest/gtest.h>

#include "arx/Arxbase.h"

namespace {

TEST(HexEncoding, BytesBecomeUpperCaseDigitPairs)
{
    const struct {
        QByteArray bytes;
        char separator;
        QByteArray hex;
    } cases[] = {
        {"AB", '-', "41-42"},
        {"AB", 0, "4142"},
        {"", '-', ""},
        {"\xFF", 0, "FF"},
        {QByteArray(1, '\0'), '-', "00"},
        {"\x0A\xE4", ' ', "0A E4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arx::StrToHex(c.bytes, c.separator), c.hex) << c.hex.toStdString();
    }
    EXPECT_EQ(arx::CharToHex('\xE4'), "E4");
    EXPECT_EQ(arx::CharToHex('\0'), "00");

    // The QString overload encodes each UTF-16 unit low byte first, so the two characters "AB"
    // give four bytes.
    EXPECT_EQ(arx::StrToHex(QStringLiteral("AB"), u' '), "41 00 42 00");
    EXPECT_EQ(arx::StrToHex(QStringLiteral("中"), 0), "2D4E");
    EXPECT_EQ(arx::StrToHex(QString(), u'-'), "");
}

TEST(HexEncoding, HexCharToCharReadsBothCasesAndThrowsZeroOnAnythingElse)
{
    EXPECT_EQ(arx::HexCharToChar('f', '0'), '\xF0');
    EXPECT_EQ(arx::HexCharToChar('0', 'A'), '\x0A');
    EXPECT_EQ(arx::HexCharToChar('9', 'c'), '\x9C');
    for (const auto& [high, low] : {std::pair{'g', '0'}, std::pair{'0', 'G'}, std::pair{' ', '1'}, std::pair{'\0', '0'}}) {
        // Any character outside 0-9, a-f and A-F, in either position, makes it throw the int 0
        // rather than an exception object.
        try {
            arx::HexCharToChar(high, low);
            ADD_FAILURE() << "no throw for " << high << low;
        } catch (int code) {
            EXPECT_EQ(code, 0);
        }
    }
}

TEST(UrlEncode, EveryByteIsEncoded)
{
    const struct {
        QByteArray bytes;
        QByteArray encoded;
    } cases[] = {
        {"", ""},
        {" ", "%20"},
        {"abc", "%61%62%63"},
        {"\xD6\xD0", "%D6%D0"}, // 中 in code page 936
        {"\r\n", "%0D%0A"},
    };
    // Even letters become %XX, as "abc" shows; no byte is passed through as it is.
    for (const auto& c : cases) {
        EXPECT_EQ(arx::UrlEncode(c.bytes), c.encoded) << c.encoded.toStdString();
    }
}

} // namespace
