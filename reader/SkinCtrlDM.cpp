#include "reader/SkinCtrlDM.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>

namespace {

// Qt's edit menus and dialog buttons say "&Copy", "OK" and so on; these are
// the program's own words for them. Qt decorates some with accelerators and
// shortcut hints; we match on the text with the accelerator removed.
class TChineseQtTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(context);
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QString, QString> texts = {
            {QStringLiteral("Undo"), QStringLiteral("撤销")},
            {QStringLiteral("Redo"), QStringLiteral("重做")},
            {QStringLiteral("Copy"), QStringLiteral("复制")},
            {QStringLiteral("Cut"), QStringLiteral("剪切")},
            {QStringLiteral("Paste"), QStringLiteral("粘贴")},
            {QStringLiteral("Delete"), QStringLiteral("删除")},
            {QStringLiteral("Select All"), QStringLiteral("全部选择")},
            {QStringLiteral("OK"), QStringLiteral("确定")},
            {QStringLiteral("Cancel"), QStringLiteral("取消")},
            {QStringLiteral("Close"), QStringLiteral("关闭")},
            {QStringLiteral("Open"), QStringLiteral("打开")},
        };
        QString key = QString::fromUtf8(sourceText);
        key.remove('&');
        return texts.value(key);
    }
};

const char* const kStyleSheet = R"(
QTabWidget::pane { border: 1px solid #b8c4d6; top: -1px; }
QTabBar::tab { padding: 4px 14px; border: 1px solid #b8c4d6; border-bottom: none;
               background: #e8eef7; margin-right: 1px; }
QTabBar::tab:selected { background: #ffffff; }
QPushButton { padding: 3px 10px; min-height: 20px; }
)";

// Settings keep Windows face names; map them to installed CJK faces of the
// same style so Chinese text is drawn, while what is stored stays unchanged.
void substituteWindowsFaces()
{
    const QStringList serif = {QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")};
    const QStringList sans = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("AR PL UMing CN")};
    for (const char* face : {"宋体", "SimSun", "新宋体", "NSimSun", "仿宋", "FangSong", "楷体", "KaiTi"}) {
        QFont::insertSubstitutions(QString::fromUtf8(face), serif);
    }
    for (const char* face : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei"}) {
        QFont::insertSubstitutions(QString::fromUtf8(face), sans);
    }
}

} // namespace

TSkinCtrlModule::TSkinCtrlModule(QObject* owner)
    : QObject(owner)
    , FQtTexts(std::make_unique<QTranslator>())
    , FTranslator(std::make_unique<TChineseQtTexts>())
{
    substituteWindowsFaces();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qApp->setStyleSheet(QString::fromUtf8(kStyleSheet));
    // Qt's own Chinese texts for its dialogs (open, font, colour); ours are
    // installed after them, so the program's own words win where both speak.
    if (FQtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(FQtTexts.get());
    }
    QCoreApplication::installTranslator(FTranslator.get());
}

TSkinCtrlModule::~TSkinCtrlModule()
{
    QCoreApplication::removeTranslator(FTranslator.get());
    QCoreApplication::removeTranslator(FQtTexts.get());
}
