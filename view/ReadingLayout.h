#pragma once

// How the reader wants the text set on the page, beyond font and colours.
// Spacings are multiples of the font's line height, so they keep their
// look when the font changes; margins are pixels from the view's edges.
struct TReadingLayout {
    static constexpr double MinLineSpacing = 1.0;
    static constexpr double MaxLineSpacing = 3.0;
    static constexpr double MaxParagraphSpacing = 3.0;
    static constexpr int MaxMargin = 400;

    // 1.0 is the font's own line height, what the view always drew.
    double lineSpacing = 1.0;
    // Extra room below each paragraph.
    double paragraphSpacing = 0.0;
    int leftMargin = 4;
    int rightMargin = 4;
    // Every paragraph starts two characters in, whatever blanks the file
    // puts before it.
    bool firstLineIndent = false;

    // The same settings brought into their ranges.
    TReadingLayout clamped() const;
    bool operator==(const TReadingLayout&) const = default;
};
