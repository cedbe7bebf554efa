#include "reading/FindController.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "platform/widgets/FindDialog.h"
#include "view/TextView.h"

namespace {

// Long enough to be read, short enough not to linger over the next find.
constexpr int kHintTime = 2500;
// The hint's distance from the text's corner in full screen.
constexpr int kHintInset = 8;

} // namespace

TFindController::TFindController(const TParts& parts, QObject* parent)
    : QObject(parent)
    , FParts(parts)
    , FHintTimer(new QTimer(this))
{
    FHintTimer->setSingleShot(true);
    FHintTimer->setInterval(kHintTime);
    connect(FHintTimer, &QTimer::timeout, FParts.Hint, &QWidget::hide);
    FParts.Dialog->OnFind = [this](QObject*) { Find(); };
}

void TFindController::ShowDialog()
{
    FParts.Dialog->show();
    FParts.Dialog->raise();
    FParts.Dialog->activateWindow();
}

void TFindController::FindNext()
{
    if (FParts.Dialog->FindText().isEmpty()) {
        ShowDialog();
    } else {
        Find();
    }
}

void TFindController::Find()
{
    TTextView* view = FParts.View;
    const QString what = FParts.Dialog->FindText();
    view->setHideSelection(false);
    view->setSelStart(view->selStart() + 1);
    const int found = view->findText(what, view->selStart(), view->textLength());
    if (found >= 0) {
        view->setSelStart(found);
        view->setSelLength(what.size());
        KeepDialogClearOfCaret();
    } else {
        ShowHint();
    }
    // The selection stays shown: the find dialog keeps the focus, and a
    // match the reader cannot see is no match at all.
}

void TFindController::ShowHint()
{
    // In full screen the band is hidden: the hint shows in the text's
    // top right corner instead.
    const bool fullScreen = FParts.FullScreen();
    QWidget* host = fullScreen ? FParts.View->widget() : FParts.HintHome;
    QLabel* hint = FParts.Hint;
    if (hint->parentWidget() != host) {
        hint->setParent(host);
    }
    hint->move(fullScreen ? QPoint(host->width() - hint->width() - kHintInset, kHintInset) : FParts.HintPlace);
    hint->show();
    hint->raise();
    FHintTimer->start();
}

// A match under the dialog is a match the reader cannot see: the dialog
// moves below the match's line, or above it when the screen ends there.
void TFindController::KeepDialogClearOfCaret()
{
    TFindDialog* dialog = FParts.Dialog;
    const QRect caret = FParts.View->caretRect();
    if (!dialog->isVisible() || caret.isNull()) {
        return;
    }
    const QWidget* widget = FParts.View->widget();
    const QRect line(widget->mapToGlobal(QPoint(0, caret.top())), QSize(widget->width(), caret.height()));
    const QRect frame = dialog->frameGeometry();
    if (!frame.intersects(line)) {
        return;
    }
    const QScreen* screen = dialog->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const int gap = caret.height();
    QPoint place(frame.left(), line.bottom() + gap);
    if (!room.isNull() && place.y() + frame.height() > room.bottom()) {
        place.setY(line.top() - gap - frame.height());
    }
    dialog->move(place + (dialog->pos() - frame.topLeft()));
}
