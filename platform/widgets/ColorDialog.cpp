/*
 * Runs Qt's non-native colour dialog through runModal, starting from Color, and writes the pick
 * back as 0x00BBGGRR only when it is accepted.
 */
#include "platform/widgets/ColorDialog.h"

#include <QColorDialog>

#include "platform/widgets/Font.h"
#include "platform/widgets/Modal.h"

TColorDialog::TColorDialog(QObject* owner)
    : QObject(owner)
{
}

bool TColorDialog::Execute(QWidget* parent)
{
    QColorDialog dialog(ColorFromBgr(Color), parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelling leaves Color unchanged.
    if (platform::runModal(&dialog) != QDialog::Accepted) {
        return false;
    }
    Color = BgrFromColor(dialog.currentColor());
    return true;
}
