#pragma once

#include <QString>
#include <vector>

#include "transform/PositionMap.h"

// The text a book is shown as, and the way between its positions and those
// of the text the file holds, through each step that made it.
struct TShownText {
    QString Text;
    std::vector<TPositionMap> Steps; // in the order the steps ran

    // Only the lines [Start, SourceEnd) of the file were made into what is
    // shown in [Start, ShownEnd); the rest is still the file's text. Steps
    // are the window's own maps. Empty (Start < 0) once the whole is done.
    struct TWindow {
        int Start = -1;
        int SourceEnd = 0;
        int ShownEnd = 0;
        std::vector<TPositionMap> Steps;
    };
    TWindow Window;

    int toShown(int source) const;
    int toSource(int shown) const;
    bool isPartial() const { return Window.Start >= 0; }
};
