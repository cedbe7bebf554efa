#include "view/WheelGlide.h"

#include <QWheelEvent>
#include <algorithm>

namespace {

// A quick spin of a free-running wheel runs this far ahead of the text and
// no further; each step takes a quarter of it, so a page at most.
constexpr qint64 kPagesAhead = 4;

} // namespace

int TWheelGlide::PixelStep(int pixelDelta, int page)
{
    const qint64 limit = std::max(1, page);
    return int(std::clamp(-qint64(pixelDelta), -limit, limit));
}

bool TWheelGlide::AddTurn(int angleDelta, qint64 notchPixels, int page)
{
    FPage = std::max(1, page);
    FAngleRest += angleDelta;
    const qint64 notches = FAngleRest / QWheelEvent::DefaultDeltasPerStep;
    FAngleRest -= notches * QWheelEvent::DefaultDeltasPerStep;
    // Notches are below 2^25 and a notch's pixels far below 2^32, so the
    // product fits; the clamp keeps the glide within reach.
    const qint64 limit = kPagesAhead * FPage;
    FPending = std::clamp(FPending - notches * std::clamp<qint64>(notchPixels, 0, limit), -limit, limit);
    return FPending != 0;
}

qint64 TWheelGlide::TakeStep()
{
    // Each frame covers a quarter of what is left, so a notch eases out.
    const qint64 step = FPending / 4 != 0 ? FPending / 4 : FPending;
    FPending -= step;
    return step;
}
