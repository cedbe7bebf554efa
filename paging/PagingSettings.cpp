/*
 * Reads and writes the reader's paging choices in the "Paging" section of an ini file, with one
 * table of mode names serving both directions so that a saved mode loads back as the same mode.
 */
#include "paging/PagingSettings.h"

#include <array>
#include <utility>

#include "platform/MemIniFile.h"

namespace {

const QString kSection = QStringLiteral("Paging");
const QString kMode = QStringLiteral("Mode");
const QString kAnimation = QStringLiteral("Animation");
const QString kChapterBreaks = QStringLiteral("ChapterBreaks");

const std::array<std::pair<TPageMode, QString>, 3> kModeNames = {{
    {TPageMode::Scroll, QStringLiteral("scroll")},
    {TPageMode::Single, QStringLiteral("single")},
    {TPageMode::Double, QStringLiteral("double")},
}};

} // namespace

TPagingSettings TPagingSettings::Load(const QString& fileName)
{
    const TMemIniFile ini(fileName);
    TPagingSettings settings;
    // Trimmed and lowercased before matching, so " Single " reads as "single"; a missing or
    // unknown name leaves Mode at its default, Scroll.
    const QString mode = ini.ReadString(kSection, kMode, QString()).trimmed().toLower();
    for (const auto& [value, name] : kModeNames) {
        if (mode == name) {
            settings.Mode = value;
        }
    }
    // Any nonzero integer means on, and a missing key reads as 1, so both switches default to on.
    settings.Animation = ini.ReadInteger(kSection, kAnimation, 1) != 0;
    settings.ChapterBreaks = ini.ReadInteger(kSection, kChapterBreaks, 1) != 0;
    return settings;
}

void TPagingSettings::Save(const QString& fileName) const
{
    TMemIniFile ini(fileName);
    for (const auto& [value, name] : kModeNames) {
        if (value == Mode) {
            ini.WriteString(kSection, kMode, name);
        }
    }
    ini.WriteInteger(kSection, kAnimation, Animation ? 1 : 0);
    ini.WriteInteger(kSection, kChapterBreaks, ChapterBreaks ? 1 : 0);
    ini.UpdateFile();
}
