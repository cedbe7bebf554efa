/*
 * Reads and writes the display settings and the recent-file list through the shared in-memory
 * settings file of TBaseConfig. Each read falls back to a built-in default for a missing key, and
 * each write puts values back under the same section and key names.
 */
#include "reader/Config.h"

#include "reader/ProductConstants.h"

namespace {
const QString kFontSection = QStringLiteral("字体");
const QString kBackSection = QStringLiteral("背景");
const QString kAutoSection = QStringLiteral("自动滚动");
const QString kFilesSection = QStringLiteral("文件列表");

QString FileKey(int index)
{
    return QStringLiteral("文件") + QString::number(index);
}
} // namespace

TConfig::TConfig()
    : TBaseConfig(GetConfigFileName())
{
}

TConfig::~TConfig() = default;

void TConfig::ReadConfig()
{
    // The stored charset is masked to its low byte before use.
    FFont.SetCharset(FIniFile->ReadInteger(kFontSection, QStringLiteral("Charset"), 134) & 0xFF);
    FFont.SetColor(FIniFile->ReadInteger(kFontSection, QStringLiteral("Color"), 0));
    // Size is set after height, so the stored size decides.
    FFont.SetHeight(FIniFile->ReadInteger(kFontSection, QStringLiteral("Height"), -14));
    FFont.SetName(FIniFile->ReadString(kFontSection, QStringLiteral("Name"), QStringLiteral("宋体")));
    FFont.SetSize(FIniFile->ReadInteger(kFontSection, QStringLiteral("Size"), 11));
    FBackColor = FIniFile->ReadInteger(kBackSection, QStringLiteral("Color"), 16777215);
    FScrollTime = FIniFile->ReadInteger(kAutoSection, QStringLiteral("ScrollTime"), 1000);
    FPageTime = FIniFile->ReadInteger(kAutoSection, QStringLiteral("PageTime"), 10);
}

void TConfig::WriteConfig()
{
    FIniFile->WriteInteger(kFontSection, QStringLiteral("Charset"), FFont.Charset());
    FIniFile->WriteInteger(kFontSection, QStringLiteral("Color"), FFont.Color());
    FIniFile->WriteInteger(kFontSection, QStringLiteral("Height"), FFont.Height());
    FIniFile->WriteString(kFontSection, QStringLiteral("Name"), FFont.Name());
    FIniFile->WriteInteger(kFontSection, QStringLiteral("Size"), FFont.Size());
    FIniFile->WriteInteger(kBackSection, QStringLiteral("Color"), FBackColor);
    FIniFile->WriteInteger(kAutoSection, QStringLiteral("ScrollTime"), FScrollTime);
    FIniFile->WriteInteger(kAutoSection, QStringLiteral("PageTime"), FPageTime);
}

TFileHistory::TFileHistory()
    : TBaseConfig(GetConfigFileName())
{
}

TFileHistory::~TFileHistory() = default;

// Entries are read from slot 0 upward; an empty slot is skipped rather than ending the loop, and
// Add keeps the list within FMaxCount.
void TFileHistory::ReadConfig()
{
    for (int i = 0; i < FMaxCount; ++i) {
        const QString name = FIniFile->ReadString(kFilesSection, FileKey(i), QString());
        if (!name.isEmpty()) {
            Add(name);
        }
    }
}

// Entries are written to slots 0 up to the list size, in list order, oldest first.
void TFileHistory::WriteConfig()
{
    for (int i = 0; i < FFiles.size(); ++i) {
        FIniFile->WriteString(kFilesSection, FileKey(i), FFiles[i]);
    }
}

void TFileHistory::Add(const QString& name)
{
    // Adding to a full list drops the oldest entries first: with 20 stored, adding a 21st removes
    // slot 0 and appends the new name at the end.
    while (FFiles.size() >= FMaxCount) {
        FFiles.removeFirst();
    }
    FFiles.append(name);
}

QStringList TFileHistory::GetList() const
{
    return FFiles;
}
