#pragma once

#include <QString>

namespace platform {

// A fetched web page judged before Qt's rich-text engine lays it out. The
// engine's cost grows with the nesting (twenty nested tables take seconds,
// thousands overflow its stack), with the number of elements and with the
// sizes a page asks for, and a page comes over plain http, so anyone on the
// way can write one. A page within these bounds lays out in a few
// milliseconds; one beyond them is shown as its plain text.
struct TPageBounds {
    qsizetype Length = 128 * 1024; // characters
    int Elements = 4000;
    int Depth = 40;
    int TableDepth = 4;
    // Table cells, each counted twice for every table around its own: a
    // table lays its cells out again for each table it stands in.
    int Cells = 1000;
    // Numbering list items costs the square of their number.
    int ListItems = 1000;
    // Any number in an attribute or a style sheet: widths, heights, font
    // sizes, spans, padding.
    int Size = 4000;
};

// Whether the page stays within `bounds`, scanned in one pass, without
// recursion, whatever its nesting.
bool pageWithinBounds(const QString& html, const TPageBounds& bounds = {});

// The page's text without its markup: no scripts or style sheets, entities
// decoded, each block on a line of its own.
QString pagePlainText(const QString& html);

} // namespace platform
