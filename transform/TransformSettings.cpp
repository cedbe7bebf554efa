/*
 * Keeps the default script in the Transform section of a settings file, read and written through
 * an in-memory ini.
 */
#include "transform/TransformSettings.h"

#include "platform/MemIniFile.h"

namespace {

const QString kSection = QStringLiteral("Transform");
const QString kDefaultScript = QStringLiteral("DefaultScript");

} // namespace

TTransformSettings TTransformSettings::Load(const QString& fileName)
{
    const TMemIniFile ini(fileName);
    TTransformSettings settings;
    ScriptFromKey(ini.ReadString(kSection, kDefaultScript, QString()).trimmed(), settings.DefaultScript);
    return settings;
}

void TTransformSettings::Save(const QString& fileName) const
{
    TMemIniFile ini(fileName);
    // Stored as the choice's key rather than the enum value, which Load turns back into a script.
    ini.WriteString(kSection, kDefaultScript, QLatin1String(ScriptChoice(DefaultScript).Key));
    ini.UpdateFile();
}
