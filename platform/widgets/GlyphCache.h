#pragma once

namespace platform {

// Lets Qt's glyph cache hold the glyphs of large print too. Qt draws every
// glyph above 64 device pixels as a path, again at each paint: a 72-pixel
// font, or a 36-pixel one on a screen of twice the density, then takes tens
// to hundreds of milliseconds a page. Rendered once into the cache such a
// glyph draws as fast as a small one. Must run before the first text is
// drawn; a limit the environment already names is left as it is.
void cacheLargeGlyphs();

} // namespace platform
