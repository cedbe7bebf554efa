/*
 * Window sizing, moving and flag helpers, plus the folder chooser. Flag changes go through one
 * helper that shows the window again when it was visible, because Qt hides a window whose flags
 * change.
 */
#include "arx/widgets/Arxbaseui.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include "platform/widgets/MainWindow.h"
#include "platform/widgets/Modal.h"

namespace arx {
namespace {

// Changing a window's flags hides it; a window that was on screen comes
// back with its new flags.
void setWindowFlagKeepingShown(QWidget* window, Qt::WindowType flag)
{
    const bool shown = window->isVisible();
    window->setWindowFlag(flag, true);
    if (shown) {
        window->show();
    }
}

} // namespace

void ZoomControl(QWidget* Control, int Width, int Height, float Scale)
{
    if (Control) {
        // Each product is cut toward zero: width 101 at scale 0.5 gives 50.
        Control->resize(static_cast<int>(Width * Scale), static_cast<int>(Height * Scale));
    }
}

void SetFormPosAsMouseMove(QWidget* Form, QPoint& Last)
{
    const QPoint cursor = QCursor::pos();
    if (Form) {
        Form->move(Form->pos() + (cursor - Last));
    }
    // Last is updated even without a form, so the next move does not jump by the skipped distance.
    Last = cursor;
}

void SetFormOnDeskTop(QWidget* Form)
{
    if (Form) {
        // window() makes a child widget act on its top-level window, the one the flag applies to.
        setWindowFlagKeepingShown(Form->window(), Qt::WindowStaysOnBottomHint);
    }
}

void HideAppBar()
{
    if (QWidget* main = platform::mainWindow()) {
        setWindowFlagKeepingShown(main, Qt::Tool);
    }
}

QString OpenDirDlg(const QString& Caption)
{
    QFileDialog dialog(platform::mainWindow(), Caption, QDir::homePath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A cancelled dialog or an empty selection both give an empty string.
    if (platform::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

} // namespace arx
