/*
 * Checks `TScriptConverter` against OpenCC's own converter, loaded from the config file that
 * `TScriptConverter::ConfigFile` names for each script. Every script is run on 300000 characters
 * of the corpus and on the same text converted to traditional script. A few fixed sentences check
 * each script's output directly, and `TScript::None` must give no converter.
 */
#include <gtest/gtest.h>

#include <Config.hpp>
#include <Converter.hpp>
#include <QFile>

#include "tests/transform/ShownTextChecks.h"
#include "transform/ScriptConverter.h"

namespace {

// What OpenCC's own converter makes of the text.
QString OpenccConvert(TScript script, const QString& text)
{
    // The path goes through `QFile::encodeName` to match the file system's encoding. The text goes
    // to OpenCC and back as UTF-8, since Qt's `toStdString` produces UTF-8.
    opencc::Config config;
    const opencc::ConverterPtr converter =
        config.NewFromFile(QFile::encodeName(TScriptConverter::ConfigFile(script)).toStdString());
    return QString::fromStdString(converter->Convert(text.toStdString()));
}

class ScriptConverterTest : public testing::TestWithParam<TScript> {};

// The tables are ours, the result must be OpenCC's, character for
// character, on a real book and on the same book in the other script.
TEST_P(ScriptConverterTest, ConvertsAsOpenccDoes)
{
    const TScript script = GetParam();
    const QString simplified = Corpus(300000);
    // The traditional input is made by OpenCC itself, so each converter also sees text already in
    // the other script.
    const QString traditional = OpenccConvert(TScript::Traditional, simplified);
    for (const QString& text : {simplified, traditional}) {
        const QString ours = TScriptConverter::For(script)->convert(text);
        const QString theirs = OpenccConvert(script, text);
        // Sizes are compared first so the loop can index both strings. The loop stops at the first
        // difference and shows 20 characters around it.
        ASSERT_EQ(ours.size(), theirs.size());
        for (qsizetype i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(ours[i], theirs[i])
                << "at " << i << ": " << text.mid(std::max<qsizetype>(0, i - 10), 20).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptConverterTest,
    testing::Values(TScript::Traditional, TScript::Taiwan, TScript::HongKong, TScript::Simplified));

TEST(ScriptConverter, ConvertsKnownSentencesBothWays)
{
    struct TCase {
        TScript Script;
        const char* From;
        const char* To;
    };
    // The Traditional and Taiwan outputs differ only in 着 and 著.
    const TCase cases[] = {
        {TScript::Traditional, "后来他头发乱了，拿着鼠标", "後來他頭髮亂了，拿着鼠標"},
        {TScript::Taiwan, "后来他头发乱了，拿着鼠标", "後來他頭髮亂了，拿著鼠標"},
        {TScript::HongKong, "后来他头发乱了", "後來他頭髮亂了"},
        {TScript::Simplified, "後來他頭髮亂了，說話", "后来他头发乱了，说话"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TScriptConverter::For(c.Script)->convert(QString::fromUtf8(c.From)), QString::fromUtf8(c.To))
            << ScriptChoice(c.Script).Key;
    }
    // With no script chosen there is no converter at all, not one that changes nothing.
    EXPECT_EQ(TScriptConverter::For(TScript::None), nullptr);
}

} // namespace
