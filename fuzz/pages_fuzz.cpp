// A book's text is any text, and the pages cut from it must hold whatever
// it holds: CR runs, stray surrogates, control characters, right-to-left
// runs, one endless line. The first bytes choose the page height, the line
// width and the spacing; the rest is the book (UTF-16LE after a byte-order
// mark, UTF-8 otherwise). Turning from the first page to the last and back
// must meet the same pages, each starting where the one before ended, the
// last ending past the text; a jump must land on a page that holds it.
#include <QFont>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "view/BlockLayouts.h"
#include "view/PageMap.h"
#include "view/ParagraphIndex.h"

namespace {

constexpr qsizetype kMaxBookBytes = 8 * 1024;
constexpr int kSettingBytes = 4;
// Small blocks, so that paragraphs are cut and their cuts move.
constexpr int kBlockLength = 96;

using fuzz::bookText;
using fuzz::require;

std::vector<TPage> Forward(TPageMap& pages)
{
    std::vector<TPage> visited{pages.pageAt(0)};
    while (const auto next = pages.next(visited.back())) {
        require(next->start == visited.back().end, "a page starts where the one before ended");
        require(next->end > next->start, "a page holds a line");
        visited.push_back(*next);
    }
    return visited;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static const auto app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kSettingBytes) {
        return 0;
    }
    const int height = 1 + data[0] * 2;
    const int width = 16 + data[1] * 3;
    const double lineSpacing = 1.0 + (data[2] % 21) / 10.0;
    const double paragraphSpacing = (data[3] % 31) / 10.0;
    const QString text = bookText(QByteArray(reinterpret_cast<const char*>(data + kSettingBytes),
                                             static_cast<qsizetype>(std::min<size_t>(size - kSettingBytes, kMaxBookBytes))));

    TParagraphIndex index(kBlockLength);
    index.build(text);
    TBlockLayouts layouts(text, index);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12 + data[3] % 9);
    layouts.setFont(font);
    layouts.setWidth(width);
    layouts.setSpacing(lineSpacing, paragraphSpacing);
    layouts.setFirstLineIndent(data[2] & 0x80);
    TPageMap pages(index, layouts);
    pages.setHeight(height);

    const std::vector<TPage> forward = Forward(pages);
    require(forward.front().start == 0, "the first page starts the text");
    require(forward.back().end == pages.textEnd(), "the last page ends the text");
    std::vector<TPage> backward{forward.back()};
    while (const auto previous = pages.previous(backward.back())) {
        backward.push_back(*previous);
    }
    std::reverse(backward.begin(), backward.end());
    require(backward == forward, "turning back meets the pages turned forward");
    for (const int position : {int(text.size()) / 2, int(text.size()) / 3, int(text.size())}) {
        const TPage page = pages.pageAt(position);
        require(page.start <= position && position < page.end, "a jump lands on the page that holds it");
    }
    return 0;
}
