#include "platform/widgets/FontDialog.h"

#include <QFontDialog>

#include "platform/widgets/Modal.h"

TFontDialog::TFontDialog(QObject* owner)
    : QObject(owner)
{
    Font.SetName(QStringLiteral("宋体"));
    Font.SetCharset(134);
    Font.SetHeight(-14);
}

bool TFontDialog::Execute(QWidget* parent)
{
    QFontDialog dialog(Font.Font(), parent);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (platform::runModal(&dialog) != QDialog::Accepted) {
        return false;
    }
    Font.SetFont(dialog.currentFont());
    return true;
}
