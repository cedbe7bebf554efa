#pragma once

// Whether the chapter panel is open and how wide the reader made it.
struct TChapterPanelState {
    bool Open = false;
    int Width = 0; // 0: as wide as the panel starts
    bool operator==(const TChapterPanelState&) const = default;
};
