#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace arx {

// Shows a form (a splash screen, say) and destroys it later, but no sooner
// than a minimum time after it was shown, however fast the work between
// was.
class TDelayShowForm {
public:
    // Takes the form; does not show it.
    explicit TDelayShowForm(QWidget* Form);
    ~TDelayShowForm();
    TDelayShowForm(const TDelayShowForm&) = delete;
    TDelayShowForm& operator=(const TDelayShowForm&) = delete;

    // Shows the form and paints it at once, then starts the clock.
    void Show();
    // Waits, without serving the user interface, until MinimumMs have
    // passed since Show (or since construction, when Show was never
    // called), then destroys the form.
    void Free(unsigned long MinimumMs);

    // Milliseconds of a monotonic clock, wrapping at 2^32.
    static std::uint32_t TickCount();

    std::uint32_t StartTick;
    // Owned; a guarded pointer all the same, so a form that an owner of its
    // own destroyed first is not destroyed twice.
    QPointer<QWidget> Form;
};

} // namespace arx
