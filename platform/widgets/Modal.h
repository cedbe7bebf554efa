#pragma once

#include <functional>

class QDialog;

namespace platform {

// Runs a dialog modally and returns its result code. Tests install a hook
// that drives or answers the dialog instead of a person.
int runModal(QDialog* dialog);

using ModalHook = std::function<int(QDialog* dialog)>;
void setModalHook(ModalHook hook);

} // namespace platform
