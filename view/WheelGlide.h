#pragma once

#include <QtGlobal>

// What the wheel asks of the view, in pixels. A notch glides over its lines
// in steps; a touchpad's pixels move the text at once. Whatever a device or
// a forged event claims, one event and one step of the glide move the text
// a page at most: scrolling by billions of pixels lays out every block on
// the way, which takes seconds.
class TWheelGlide {
public:
    // The pixels to move now for a touchpad's pixel delta (down positive).
    static int PixelStep(int pixelDelta, int page);

    // Adds a wheel's turn in eighths of a degree; returns whether there is
    // a glide to run. `notchPixels` is how far one notch goes.
    bool AddTurn(int angleDelta, qint64 notchPixels, int page);
    // The next step of the glide, taken off what is left.
    qint64 TakeStep();
    bool Gliding() const { return FPending != 0; }
    void Stop() { FPending = 0; }

private:
    // Left over from turns too small for a notch, always below one notch.
    qint64 FAngleRest = 0;
    qint64 FPending = 0;
    int FPage = 1;
};
