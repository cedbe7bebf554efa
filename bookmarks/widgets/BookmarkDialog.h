#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>

class QDialog;

namespace bookmarks {

// The frame both bookmark dialogs share: a fixed client area, the caption,
// and a title bar without a close button, so that only the dialog's own
// buttons end it.
void SetUpDialogFrame(QDialog* dialog, const QString& caption, int clientWidth, int clientHeight);

QPushButton* MakeButton(const QString& caption, const QRect& geometry, QDialog* dialog);

} // namespace bookmarks
