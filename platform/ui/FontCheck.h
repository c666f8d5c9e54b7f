// Checks a TrueType font's tables against its size before the rasteriser reads it: the
// rasteriser trusts every offset and count it finds, so a cut or damaged file would
// make it read past the end. Everything it will look at is checked here once: the
// table directory, the metrics tables, the character map it picks, every glyph's
// outline and parts, and the kerning tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Dravik {

// True when the font at data[0..size) is safe to hand to the rasteriser; otherwise
// false with `error` saying which table is wrong (no file name: the caller adds it).
// `numGlyphs` gets the font's glyph count, which the caller checks glyph indices
// against (a character map may name glyphs the font does not have).
bool CheckFontTables(const uint8_t* data, size_t size, std::string& error, int* numGlyphs = nullptr);

} // namespace Dravik
