/*
 * Carries a position through every step's map in run order.
 */
#include "transform/ShownText.h"

int TShownText::toShown(int source) const
{
    for (const TPositionMap& step : Steps) {
        source = step.toShown(source);
    }
    return source;
}

int TShownText::toSource(int shown) const
{
    // Last step first: each step maps from the previous step's output.
    for (auto step = Steps.rbegin(); step != Steps.rend(); ++step) {
        shown = step->toSource(shown);
    }
    return shown;
}
