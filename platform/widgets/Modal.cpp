/*
 * Holds the process-wide modal hook and the count of open boxes. runModal and showMessageBox raise
 * the count through TModalScope while they run. modalOpen also asks Qt about modal widgets and
 * popups, so those opened without these helpers count as well.
 */
#include "platform/widgets/Modal.h"

#include <QApplication>
#include <QDialog>

namespace platform {
namespace {

ModalHook& hook()
{
    static ModalHook value;
    return value;
}

int& openModals()
{
    static int count = 0;
    return count;
}

} // namespace

int runModal(QDialog* dialog)
{
    // Counted before the hook check, so a dialog a test answers still counts as open.
    const TModalScope open;
    if (hook()) {
        return hook()(dialog);
    }
    return dialog->exec();
}

void setModalHook(ModalHook value)
{
    hook() = std::move(value);
}

bool modalOpen()
{
    return openModals() > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

TModalScope::TModalScope()
{
    // Each construction is matched by the destructor's decrement, so the count returns to zero
    // once every scope ends.
    ++openModals();
}

TModalScope::~TModalScope()
{
    --openModals();
}

} // namespace platform
