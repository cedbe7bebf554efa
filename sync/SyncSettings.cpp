/*
 * Reads and writes the sync settings as keys of one ini section, and fills in a device name and id
 * when the file has none. Load and Save pair by key name, so a key renamed in one must be renamed
 * in the other.
 */
#include "sync/SyncSettings.h"

#include <QSysInfo>
#include <QUuid>

#include "platform/MemIniFile.h"

namespace {

const QString kSection = QStringLiteral("Sync");

} // namespace

TSyncSettings TSyncSettings::Load(const QString& fileName)
{
    const TMemIniFile ini(fileName);
    TSyncSettings settings;
    // Any nonzero integer counts as enabled. A missing key reads as 0, so sync stays off by
    // default.
    settings.Enabled = ini.ReadInteger(kSection, QStringLiteral("Enabled"), 0) != 0;
    // Url and the device fields are trimmed on load, but User is kept exactly as written.
    settings.Url = ini.ReadString(kSection, QStringLiteral("Url"), QString()).trimmed();
    settings.User = ini.ReadString(kSection, QStringLiteral("User"), QString());
    settings.DeviceName = ini.ReadString(kSection, QStringLiteral("DeviceName"), QString()).trimmed();
    settings.DeviceId = ini.ReadString(kSection, QStringLiteral("DeviceId"), QString()).trimmed();
    if (settings.DeviceName.isEmpty()) {
        settings.DeviceName = QSysInfo::machineHostName();
    }
    if (settings.DeviceId.isEmpty()) {
        // Until Save writes it, each Load makes a different id, so the caller must save for the id
        // to stay the same.
        settings.DeviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return settings;
}

void TSyncSettings::Save(const QString& fileName) const
{
    TMemIniFile ini(fileName);
    ini.WriteInteger(kSection, QStringLiteral("Enabled"), Enabled ? 1 : 0);
    ini.WriteString(kSection, QStringLiteral("Url"), Url);
    ini.WriteString(kSection, QStringLiteral("User"), User);
    ini.WriteString(kSection, QStringLiteral("DeviceName"), DeviceName);
    ini.WriteString(kSection, QStringLiteral("DeviceId"), DeviceId);
    ini.UpdateFile();
}
