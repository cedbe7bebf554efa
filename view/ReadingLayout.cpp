/*
 * Brings reading settings into range: spacings are clamped, or reset to the default when not
 * finite, and margins go to 0..MaxMargin.
 */
#include "view/ReadingLayout.h"

#include <algorithm>
#include <cmath>

namespace {

double clampSpacing(double value, double low, double high, double fallback)
{
    // A NaN spacing would pass through std::clamp unchanged, so any non-finite value takes the
    // fallback.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

TReadingLayout TReadingLayout::clamped() const
{
    const TReadingLayout defaults;
    TReadingLayout result = *this;
    result.lineSpacing = clampSpacing(lineSpacing, MinLineSpacing, MaxLineSpacing, defaults.lineSpacing);
    result.paragraphSpacing = clampSpacing(paragraphSpacing, 0.0, MaxParagraphSpacing, defaults.paragraphSpacing);
    result.leftMargin = std::clamp(leftMargin, 0, MaxMargin);
    result.rightMargin = std::clamp(rightMargin, 0, MaxMargin);
    return result;
}
