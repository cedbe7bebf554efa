/*
 * Sets up the frame and buttons that both bookmark dialogs share, each button placed at a fixed
 * geometry in client coordinates.
 */
#include "bookmarks/widgets/BookmarkDialog.h"

#include <QDialog>

namespace bookmarks {

void SetUpDialogFrame(QDialog* dialog, const QString& caption, int clientWidth, int clientHeight)
{
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setFixedSize(clientWidth, clientHeight);
}

QPushButton* MakeButton(const QString& caption, const QRect& geometry, QDialog* dialog)
{
    auto* button = new QPushButton(caption, dialog);
    button->setGeometry(geometry);
    // In a QDialog a push button is auto-default, so Enter would press whichever button has focus;
    // turning this off prevents that.
    button->setAutoDefault(false);
    return button;
}

} // namespace bookmarks
