/*
 * Checks the program's fixed constants and what the skin module changes while it exists. The
 * constants test compares each address with the site address plus its own suffix, so a change to
 * the base has to carry through to all of them. The config test moves the working directory away
 * and still expects the file in the program's folder. The skin tests build a TSkinCtrlModule on
 * the stack and check three things: Qt's menus and dialogs speak Chinese while it lives, the
 * source texts return once it is destroyed, and Chinese face names reach an installed CJK font.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <algorithm>

#include "reader/ProductConstants.h"
#include "reader/SkinCtrlDM.h"
#include "tests/support/TempAppDir.h"

TEST(ProductConstants, DerivedAddressesAreConcatenatedExactly)
{
    EXPECT_EQ(ProductId, QStringLiteral("page_turn"));
    // The base must begin with http and end in a slash; each address below is then an exact
    // concatenation, so a missing or doubled slash fails.
    EXPECT_TRUE(SiteUrl.startsWith("http")) << SiteUrl.toStdString();
    EXPECT_TRUE(SiteUrl.endsWith('/'));
    EXPECT_EQ(BbsUrl, SiteUrl + "bbs/");
    EXPECT_EQ(NewsUrl, SiteUrl + "news.php?id=page_turn");
    EXPECT_EQ(AdConfigUrl, SiteUrl + "ad/ad_cfg.php?id=page_turn");
    EXPECT_EQ(UpdateUrl, SiteUrl + "ver.php");
    EXPECT_EQ(UpdateGotoUrl, SiteUrl);
    EXPECT_EQ(MailtoUrl, "mailto:" + MailAddress);
    EXPECT_EQ(PopupParam, QStringLiteral("&&popup=1"));
    EXPECT_EQ(VersionText, QStringLiteral("V2.3.0"));
    EXPECT_EQ(UpdateVersion, QStringLiteral("2011-06-18"));
    EXPECT_EQ(UpdateId, ProductId);
    // In order these captions are hint, ask, warning and error, matching the four constants.
    EXPECT_EQ((QStringList{HintCaption, AskCaption, WarnCaption, ErrorCaption}),
              (QStringList{"提示", "询问", "警告", "错误"}));
}

TEST(ProductConstants, ConfigFileLivesBesideTheProgramWhateverTheWorkingDirectory)
{
    TempAppDir app;
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // Any name built from the working directory would now point into this unrelated folder. The
    // old directory is restored afterwards, and a failed EXPECT_EQ still reaches that line because
    // it does not return.
    QDir::setCurrent(elsewhere.path());
    EXPECT_EQ(GetConfigFileName(), app.path() + "Config.ini");
    QDir::setCurrent(before);
}

TEST(SkinCtrlModule, EditMenusSpeakChinese)
{
    TSkinCtrlModule skin;
    QLineEdit edit("文本");
    // createStandardContextMenu hands the menu to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // Texts may carry a shortcut after a tab; section keeps the part before it, so
            // "粘贴\tCtrl+V" compares as "粘贴".
            texts << action->text().section('\t', 0, 0);
        }
    }
    for (const char* expected : {"撤销", "复制", "剪切", "粘贴", "删除", "全部选择"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " in "
                                                                   << texts.join(',').toStdString();
    }
}

TEST(SkinCtrlModule, QtsOwnDialogsSpeakChineseToo)
{
    const QString source = QStringLiteral("Look in:");
    {
        TSkinCtrlModule skin;
        const QString shown = QCoreApplication::translate("QFileDialog", "Look in:");
        EXPECT_NE(shown, source);
        // A translation that only differs from the source would pass the first check; this one
        // also needs a character at or above U+4E00, the start of the CJK Unified Ideographs
        // block.
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x4E00; }))
            << shown.toStdString();
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), source) << "removed with the module";
}

TEST(SkinCtrlModule, WindowsChineseFaceNamesDrawWithAnInstalledCjkFont)
{
    TSkinCtrlModule skin;
    QFont song(QStringLiteral("宋体"));
    const QString family = QFontInfo(song).family();
    // QFontInfo reports the family actually matched, while QFont::family keeps the name as asked.
    EXPECT_TRUE(family.contains("UMing") || family.contains("WenQuanYi")) << family.toStdString();
    EXPECT_EQ(song.family(), QStringLiteral("宋体")) << "the stored name stays";
}
