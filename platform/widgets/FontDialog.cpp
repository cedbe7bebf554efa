#include "platform/widgets/FontDialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "platform/widgets/Modal.h"

namespace {

struct NamedColor {
    const char16_t* name;
    int bgr;
};

// The sixteen colours a font dialog has always offered, as 0x00BBGGRR.
constexpr NamedColor kFontColors[] = {
    {u"黑色", 0x000000}, {u"褐红色", 0x000080}, {u"绿色", 0x008000}, {u"橄榄色", 0x008080},
    {u"深蓝色", 0x800000}, {u"紫色", 0x800080}, {u"深青色", 0x808000}, {u"灰色", 0x808080},
    {u"银色", 0xC0C0C0}, {u"红色", 0x0000FF}, {u"酸橙色", 0x00FF00}, {u"黄色", 0x00FFFF},
    {u"蓝色", 0xFF0000}, {u"紫红色", 0xFF00FF}, {u"水绿色", 0xFFFF00}, {u"白色", 0xFFFFFF},
};

QIcon Swatch(int bgr)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(ColorFromBgr(bgr));
    return QIcon(pixmap);
}

// The colour choice Qt's font dialog lacks, among its effects where it has
// them; a colour outside the sixteen stays selectable as "自定义".
QComboBox* AddColorChoice(QFontDialog& dialog, int current)
{
    auto* row = new QWidget(&dialog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* colors = new QComboBox(row);
    colors->setObjectName(QStringLiteral("fontColor"));
    for (const NamedColor& color : kFontColors) {
        colors->addItem(Swatch(color.bgr), QString::fromUtf16(color.name), color.bgr);
    }
    int index = colors->findData(current);
    if (index < 0) {
        colors->insertItem(0, Swatch(current), QStringLiteral("自定义"), current);
        index = 0;
    }
    colors->setCurrentIndex(index);
    auto* label = new QLabel(QStringLiteral("颜色:"), row);
    label->setBuddy(colors);
    layout->addWidget(label);
    layout->addWidget(colors, 1);

    auto* effects = dialog.findChild<QGroupBox*>();
    if (effects && effects->layout()) {
        effects->layout()->addWidget(row);
    } else if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(row, grid->rowCount(), 0, 1, -1);
    } else if (dialog.layout()) {
        dialog.layout()->addWidget(row);
    }
    return colors;
}

// The face the dialog can show selected: a Windows name such as "宋体" is
// not installed here, so its first installed substitute stands in for it.
// Substitutes come back in lower case; the dialog's list wants the
// database's own spelling.
QString InstalledFamily(const QString& family)
{
    const QStringList installed = QFontDatabase::families();
    QStringList candidates{family};
    candidates += QFont::substitutes(family);
    for (const QString& candidate : candidates) {
        for (const QString& name : installed) {
            if (name.compare(candidate, Qt::CaseInsensitive) == 0) {
                return name;
            }
        }
    }
    return family;
}

} // namespace

TFontDialog::TFontDialog(QObject* owner)
    : QObject(owner)
{
    Font.SetName(QStringLiteral("宋体"));
    Font.SetCharset(134);
    Font.SetHeight(-14);
}

bool TFontDialog::Execute(QWidget* parent)
{
    QFont shown = Font.Font();
    const QString shownFamily = InstalledFamily(Font.Name());
    shown.setFamily(shownFamily);
    QFontDialog dialog(shown, parent);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    const QComboBox* colors = AddColorChoice(dialog, Font.Color());
    if (platform::runModal(&dialog) != QDialog::Accepted) {
        return false;
    }
    // A face left as it was keeps the name the settings know it by.
    const QString name = Font.Name();
    QFont chosen = dialog.currentFont();
    if (chosen.family() == shownFamily) {
        chosen.setFamily(name);
    }
    Font.SetFont(chosen);
    Font.SetColor(colors->currentData().toInt());
    return true;
}
