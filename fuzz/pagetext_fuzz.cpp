// Any bytes as a fetched page: judging its bounds and taking its plain text
// end, and what they give keeps their promises.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/PageText.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Bounds that small inputs can cross, and the program's own.
    const platform::TPageBounds tight{.Length = 512, .Elements = 8, .Depth = 3, .TableDepth = 1, .Cells = 4,
                                      .ListItems = 2, .Size = 50};
    const bool withinTight = platform::pageWithinBounds(html, tight);
    require(!withinTight || html.size() <= tight.Length, "length bound");
    require(!withinTight || platform::pageWithinBounds(html), "looser bounds take what tighter ones do");

    const QString text = platform::pagePlainText(html);
    require(text.size() <= html.size(), "text no longer than the page");
    require(!text.contains(QStringLiteral("\n\n")), "no blank lines");
    require(text == text.trimmed(), "no blanks at the ends");
    return 0;
}
