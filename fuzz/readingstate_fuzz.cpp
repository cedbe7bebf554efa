// Reading.ini is ours, but users mend it by hand and disks damage it. Any
// bytes read as that file must give a state that, saved and read again, is
// the same state (spacings as written, to four digits), with every layout
// value in its range; a damaged file gives the defaults and is not written
// over.
#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "reader/ReadingState.h"

namespace {

using fuzz::require;

const QString& stateFile()
{
    static const QString path = fuzz::scratchFolder() + QStringLiteral("/Reading.ini");
    return path;
}

void writeFile(const QByteArray& bytes)
{
    fuzz::writeFile(stateFile(), bytes);
}

QByteArray fileBytes()
{
    QFile file(stateFile());
    require(file.open(QIODevice::ReadOnly), "scratch file read");
    return file.readAll();
}

bool inRange(const TReadingLayout& layout)
{
    return std::isfinite(layout.lineSpacing) && layout.lineSpacing >= TReadingLayout::MinLineSpacing
           && layout.lineSpacing <= TReadingLayout::MaxLineSpacing && std::isfinite(layout.paragraphSpacing)
           && layout.paragraphSpacing >= 0 && layout.paragraphSpacing <= TReadingLayout::MaxParagraphSpacing
           && layout.leftMargin >= 0 && layout.leftMargin <= TReadingLayout::MaxMargin && layout.rightMargin >= 0
           && layout.rightMargin <= TReadingLayout::MaxMargin;
}

// Written with four significant digits, a spacing reads back as its
// rounding.
bool sameSpacing(double first, double second)
{
    return second == QString::number(first, 'g', 4).toDouble();
}

void checkDefaults(const TReadingState& state)
{
    require(state.Remember && state.StatusLine && state.Layout == TReadingLayout{} && state.Window == TWindowPlace{}
                && state.Books().empty(),
            "a damaged file gives the defaults");
}

void checkSame(const TReadingState& first, const TReadingState& second)
{
    require(!second.Damaged(), "what was written reads back");
    require(second.Remember == first.Remember && second.StatusLine == first.StatusLine, "switches");
    require(second.Window == first.Window, "window place");
    require(second.Books() == first.Books(), "book places");
    const TReadingLayout& a = first.Layout;
    const TReadingLayout& b = second.Layout;
    require(sameSpacing(a.lineSpacing, b.lineSpacing) && sameSpacing(a.paragraphSpacing, b.paragraphSpacing),
            "spacings");
    require(a.leftMargin == b.leftMargin && a.rightMargin == b.rightMargin
                && a.firstLineIndent == b.firstLineIndent,
            "margins and indent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    writeFile(input);
    TReadingState first(stateFile());
    require(inRange(first.Layout), "layout values in range");
    require(static_cast<int>(first.Books().size()) <= TReadingState::MaxBooks, "at most MaxBooks places");
    for (const TBookPlace& book : first.Books()) {
        require(!book.FileName.isEmpty() && book.Position >= 0, "a place names a book and a position");
    }
    if (first.Damaged()) {
        checkDefaults(first);
        require(!first.Save() && fileBytes() == input, "a damaged file is left alone");
        return 0;
    }
    require(first.Save(), "saved");
    const QByteArray written = fileBytes();
    require(written == first.ToBytes(), "the file holds what was saved");
    const TReadingState second(stateFile());
    checkSame(first, second);
    require(second.ToBytes() == written, "writing again changes nothing");
    return 0;
}
