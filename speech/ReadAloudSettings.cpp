/*
 * Reads and writes the voice, rate and sleep timer as one section of an ini file through
 * TMemIniFile. Load keeps each value within its allowed range.
 */
#include "speech/ReadAloudSettings.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/MemIniFile.h"

namespace {

const QString kSection = QStringLiteral("Speech");
const QString kVoice = QStringLiteral("Voice");
const QString kRate = QStringLiteral("Rate");
const QString kTimer = QStringLiteral("Timer");

// A sleep timer longer than a day is a mistyped file, not a choice.
constexpr int kLongestTimer = 24 * 60;

} // namespace

bool TReadAloudSettings::Exist(const QString& fileName)
{
    return QFileInfo(fileName).isFile();
}

TReadAloudSettings TReadAloudSettings::Load(const QString& fileName)
{
    const TMemIniFile ini(fileName);
    TReadAloudSettings settings;
    settings.Voice = ini.ReadString(kSection, kVoice, QString()).trimmed();
    // A rate of 15 becomes 10, and -30 becomes -10.
    settings.Rate = std::clamp(ini.ReadInteger(kSection, kRate, 0), SlowestRate, FastestRate);
    const int timer = ini.ReadInteger(kSection, kTimer, NoTimer);
    // Only -1 or 1 to 1440 minutes survive, so 2000 or -5 become NoTimer.
    settings.Timer = timer == ChapterEnd || (timer > 0 && timer <= kLongestTimer) ? timer : NoTimer;
    return settings;
}

void TReadAloudSettings::Save(const QString& fileName) const
{
    TMemIniFile ini(fileName);
    ini.WriteString(kSection, kVoice, Voice);
    ini.WriteInteger(kSection, kRate, Rate);
    ini.WriteInteger(kSection, kTimer, Timer);
    // Nothing reaches the file until UpdateFile, after all three values are written.
    ini.UpdateFile();
}
