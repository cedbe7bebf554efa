/*
 * Holds the program's fixed texts, from its id and web addresses to version strings and message
 * box captions, and functions that give the full paths of its settings files. Every web address
 * but SiteUrl is built by appending to it, and NewsUrl and AdConfigUrl also append ProductId as
 * the id value. Each path function appends a bare file name to arx::GetDataPath(), and
 * DataFileNames lists those names so the whole set can be handled together.
 */
#include "reader/ProductConstants.h"

#include "arx/Arxbase.h"

// Defined in one unit and in this order, so each constant built from others
// is initialised after them.
const QString ProductId = QStringLiteral("page_turn");
const QString SiteUrl = QStringLiteral(READER_SITE_URL);
const QString BbsUrl = SiteUrl + QStringLiteral("bbs/");
const QString NewsUrl = SiteUrl + QStringLiteral("news.php?id=") + ProductId;
const QString MailAddress = QStringLiteral("support@mozhou.example.com");
const QString AdConfigUrl = SiteUrl + QStringLiteral("ad/ad_cfg.php?id=") + ProductId;
const QString PopupParam = QStringLiteral("&&popup=1");
const QString VersionNumber = QStringLiteral(READER_VERSION);
const QString VersionText = QStringLiteral("V") + VersionNumber;
const QString ReleaseDate = QStringLiteral(READER_RELEASE_DATE);
const QString CopyrightText = QStringLiteral("版权所有 © 2011 墨舟软件");
const QString LicenseText = QStringLiteral("GNU GPL 第 3 版或更高版本");
const QString MailtoUrl = QStringLiteral("mailto:") + MailAddress;
// The update identity reuses ProductId, and its version is the release date text rather than
// VersionNumber.
const QString UpdateId = ProductId;
const QString UpdateVersion = ReleaseDate;
const QString UpdateUrl = SiteUrl + QStringLiteral("ver.php");
const QString UpdateGotoUrl = SiteUrl;

const QString HintCaption = QStringLiteral("提示");
const QString AskCaption = QStringLiteral("询问");
const QString WarnCaption = QStringLiteral("警告");
const QString ErrorCaption = QStringLiteral("错误");

const QString MissingFileSuffix = QStringLiteral(" 文件不存在!");
const QString NotRegularFileSuffix = QStringLiteral(" 不是普通文件!");

const QString ProgramTitle = QStringLiteral("墨舟文本阅读器");

QString GetConfigFileName()
{
    // The name is appended directly, with no separator added here; every getter below follows the
    // same pattern.
    return arx::GetDataPath() + QStringLiteral("Config.ini");
}

QString GetReadingFileName()
{
    return arx::GetDataPath() + QStringLiteral("Reading.ini");
}

QString GetLibraryFileName()
{
    return arx::GetDataPath() + QStringLiteral("Library.db");
}

QString GetSpeechFileName()
{
    return arx::GetDataPath() + QStringLiteral("Speech.ini");
}

QString GetPagingFileName()
{
    return arx::GetDataPath() + QStringLiteral("Paging.ini");
}

QString GetTransformFileName()
{
    return arx::GetDataPath() + QStringLiteral("Transform.ini");
}

QString GetCleaningRulesFileName()
{
    return arx::GetDataPath() + QStringLiteral("CleaningRules.txt");
}

QString GetChapterRulesFileName()
{
    return arx::GetDataPath() + QStringLiteral("ChapterRules.txt");
}

QString GetSyncFileName()
{
    return arx::GetDataPath() + QStringLiteral("Sync.ini");
}

QString GetSyncStateFileName()
{
    return arx::GetDataPath() + QStringLiteral("SyncState.json");
}

QStringList DataFileNames()
{
    // Eleven names: every file with a getter above, plus Bookmark.xml, which has none here. A new
    // data file needs adding both to a getter and to this list.
    return {QStringLiteral("Config.ini"), QStringLiteral("Bookmark.xml"), QStringLiteral("Reading.ini"),
            QStringLiteral("ChapterRules.txt"), QStringLiteral("Library.db"), QStringLiteral("Speech.ini"),
            QStringLiteral("Paging.ini"), QStringLiteral("Transform.ini"),
            QStringLiteral("CleaningRules.txt"), QStringLiteral("Sync.ini"), QStringLiteral("SyncState.json")};
}
