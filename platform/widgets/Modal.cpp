#include "platform/widgets/Modal.h"

#include <QDialog>

namespace platform {
namespace {

ModalHook& hook()
{
    static ModalHook value;
    return value;
}

} // namespace

int runModal(QDialog* dialog)
{
    if (hook()) {
        return hook()(dialog);
    }
    return dialog->exec();
}

void setModalHook(ModalHook value)
{
    hook() = std::move(value);
}

} // namespace platform
