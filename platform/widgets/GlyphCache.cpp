#include "platform/widgets/GlyphCache.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {
namespace {

const char* const kLimitVariable = "QT_MAX_CACHED_GLYPH_SIZE";
// Beyond the largest font the reader draws (400 points, 533 pixels) at
// three times the density.
const QByteArray kLimit = "1600";

} // namespace

void cacheLargeGlyphs()
{
    if (!qEnvironmentVariableIsSet(kLimitVariable)) {
        qputenv(kLimitVariable, kLimit);
    }
}

} // namespace platform
