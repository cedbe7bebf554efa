/*
 * Keeps a form on screen for at least a minimum time: the clock starts at construction and again
 * at Show, and Free sleeps in 10 ms steps until the wrapped millisecond difference reaches the
 * minimum, then deletes the form.
 */
#include "arx/widgets/Arxclassesui.h"

#include <chrono>
#include <thread>

namespace arx {

TDelayShowForm::TDelayShowForm(QWidget* Form_)
    : StartTick(TickCount())
    , Form(Form_)
{
}

TDelayShowForm::~TDelayShowForm()
{
    // data() is null when the form already died, and deleting null does nothing.
    delete Form.data();
}

void TDelayShowForm::Show()
{
    if (Form) {
        Form->show();
        Form->repaint();
    }
    StartTick = TickCount();
}

void TDelayShowForm::Free(unsigned long MinimumMs)
{
    // The unsigned difference stays right when the count wraps.
    while (static_cast<std::uint32_t>(TickCount() - StartTick) < MinimumMs) {
        // Example across the wrap: start 0xFFFFFFF0, now 0x10, difference 32 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    delete Form.data();
    Form = nullptr;
}

std::uint32_t TDelayShowForm::TickCount()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Truncating to 32 bits is what makes the count wrap.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace arx
