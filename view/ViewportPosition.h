#pragma once

#include <QtGlobal>
#include <optional>

class TBlockLayouts;
class TParagraphIndex;
class TTextNavigator;

// The top of the viewport as a text position and the pixels from the top
// of its line: what survives a reflow or an edit.
struct TTextAnchor {
    int position = 0;
    int intoLine = 0;
};

// Where the viewport stands in the text: a block and the pixels from its top
// to the viewport's top. The pixel position the scroll bar shows follows
// from it (the heights above it, partly estimated); moving by a few screens
// walks measured blocks, so one pixel asked is one pixel moved, while a
// long jump goes through the estimates. The viewport never shows anything
// below the end of the text unless the whole text is shorter than it.
class TViewportPosition {
public:
    TViewportPosition(const TParagraphIndex& index, TBlockLayouts& layouts, const TTextNavigator& navigator);

    void setHeight(int height) { FHeight = height; }
    int height() const { return FHeight; }
    int topBlock() const { return FTopBlock; }
    int topOffset() const { return FTopOffset; }
    // Pixels from the top of the text to the top of the viewport.
    qint64 pixel() const;

    void scrollBy(qint64 delta);
    void scrollTo(qint64 pixel);
    void scrollToEnd();
    void setTop(int block, int offset);
    // Undoes a position past the last page, e.g. after the viewport grew.
    void clampToEnd();

    // The block's top in viewport coordinates, measuring the blocks between;
    // none when it lies further than `limit` pixels beyond an edge.
    std::optional<int> blockTop(int block, int limit) const;
    TTextAnchor anchor() const;
    void restore(const TTextAnchor& anchor);

    // Scrolls the least that shows the position's line; a line far away
    // becomes the top line, as a bookmark is read on from where it points.
    void ensureVisible(int position);
    // How far Page Down moves: the line cut by the bottom edge becomes the
    // top line, so a reader paging through the book never loses a line.
    int pageDownDistance() const;
    // How far Page Up moves: the line cut by the top edge ends whole at the
    // bottom.
    int pageUpDistance() const;
    // The first character of the first line not wholly above the bottom
    // edge; the end of the text when all of it down there is on screen.
    int bottomPosition() const;
    // The caret position at x (from the layouts' left edge) and y (from the
    // viewport's top).
    int positionAt(qreal x, int y) const;

private:
    const TParagraphIndex& FIndex;
    TBlockLayouts& FLayouts;
    const TTextNavigator& FNavigator;
    int FHeight = 0;
    int FTopBlock = 0;
    int FTopOffset = 0;
};
