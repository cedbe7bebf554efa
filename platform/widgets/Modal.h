#pragma once

#include <functional>

class QDialog;

namespace platform {

// Runs a dialog modally and returns its result code. Tests install a hook
// that drives or answers the dialog instead of a person.
int runModal(QDialog* dialog);

using ModalHook = std::function<int(QDialog* dialog)>;
void setModalHook(ModalHook hook);

// Whether a message box, a modal dialog or a popup menu is open. Each runs
// an event loop inside whatever opened it, so what arrives meanwhile and
// could open a box of its own should wait until it closes.
bool modalOpen();

// Counts a box or dialog as open while it runs, also when a test answers
// it instead of a person.
class TModalScope {
public:
    TModalScope();
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};

} // namespace platform
