#pragma once

#include <QString>
#include <QStringList>

// Read-only texts built once before the program entry runs.
extern const QString ProductId;
extern const QString SiteUrl;
extern const QString BbsUrl;
extern const QString NewsUrl;
extern const QString MailAddress;
extern const QString AdConfigUrl;
extern const QString PopupParam;
extern const QString VersionNumber;
extern const QString VersionText;
extern const QString ReleaseDate;
extern const QString CopyrightText;
// GPL-3.0-or-later, as the about box and --version say it.
extern const QString LicenseText;
extern const QString MailtoUrl;
extern const QString UpdateId;
extern const QString UpdateVersion;
extern const QString UpdateUrl;
extern const QString UpdateGotoUrl;

// Captions shared by every message box of the program.
extern const QString HintCaption;  // "提示"
extern const QString AskCaption;   // "询问"
extern const QString WarnCaption;  // "警告"
extern const QString ErrorCaption; // "错误"

// What a box says after a name that holds no book to open.
extern const QString MissingFileSuffix;    // " 文件不存在!"
extern const QString NotRegularFileSuffix; // " 不是普通文件!"

// The program's title, shown in the task bar and the main window's caption.
extern const QString ProgramTitle;

// Full path of Config.ini in the data directory.
QString GetConfigFileName();
// Full path of Reading.ini, the reader's own settings, in the data directory.
QString GetReadingFileName();
// Full path of Library.db, the books and their places, in the data directory.
QString GetLibraryFileName();
// Full path of Speech.ini, how the reader listens, in the data directory.
QString GetSpeechFileName();
// Full path of Paging.ini, scroll or pages, in the data directory.
QString GetPagingFileName();
// Full path of Transform.ini, the script new books are shown in.
QString GetTransformFileName();
// Full path of CleaningRules.txt, the rules that clean a book's text.
QString GetCleaningRulesFileName();
// Full path of Sync.ini, where and whether to sync (no password).
QString GetSyncFileName();
// Full path of SyncState.json, what was last agreed with the sync server.
QString GetSyncStateFileName();
// The chapter rules, ours and the user's to edit.
QString GetChapterRulesFileName();
// The files the program keeps in its data directory.
QStringList DataFileNames();
