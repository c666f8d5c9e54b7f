/*
 * Walks a font file's tables and stops at the first one whose offsets or counts leave its bounds.
 * The directory comes first, because each later table lookup relies on its records. The header
 * tables then give the glyph count and the offset format by which the outlines are measured. Data
 * moves as Span views into the caller's bytes, and the readers of Span do no checking of their
 * own: a Has() call has to cover the bytes beforehand. A failure leaves its message in the
 * caller's string, and false is handed up to CheckFontTables.
 */
#include "platform/ui/FontCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Dravik {

namespace {

// A piece of the file: every read is checked against its length.
struct Span {
    // Borrowed from the caller's buffer, which has to outlive this span and those cut from it.
    const uint8_t* data = nullptr;
    size_t size = 0;

    // Subtracts instead of adding, so a huge offset or count cannot wrap around. With size 100, at
    // 90 and count 20, the second test is 20 <= 10 and fails.
    bool Has(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
    // Big-endian, as font files store their numbers; bytes 0x01 0x02 give 0x0102 on any machine.
    uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(data[at] << 8 | data[at + 1]); }
    int16_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(uint64_t at) const {
        return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
               static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
    }
    // Does no check itself: the range must have passed Has() on this span. Offsets in the result
    // count from `at`.
    Span Sub(uint64_t at, uint64_t count) const { return {data + at, static_cast<size_t>(count)}; }
};

// State of one check. Run() is the entry; the other methods assume the steps before them in Run()
// have passed.
struct Checker {
    Span file;
    std::string& error;
    // Set by Run() from "maxp" before Glyphs(), which sizes its arrays by it and bounds composite
    // part indices with it.
    uint32_t numGlyphs = 0;

    // Returns false so that a check can report and leave in one statement.
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    // The first table with this tag, as the rasteriser finds it; empty when absent.
    bool Find(const char* tag, Span& out) {
        // Needs Directory() to have passed: the records and the ranges they name are read here
        // without another check.
        const uint16_t count = file.U16(4);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t record = 12 + 16 * uint64_t{i};
            if (std::memcmp(file.data + record, tag, 4) != 0) continue;
            out = file.Sub(file.U32(record + 8), file.U32(record + 12));
            return true;
        }
        out = {};
        return false;
    }

    // `minSize` covers the fixed fields Run() reads straight after: the 54 bytes of "head", for
    // example, include the location format at bytes 50 and 51.
    bool Required(const char* tag, size_t minSize, Span& out) {
        if (!Find(tag, out)) return Fail(std::string("no \"") + tag + "\" table");
        if (out.size < minSize) return Fail(std::string("the \"") + tag + "\" table is too short");
        return true;
    }

    bool Directory() {
        // The header takes 12 bytes, and each record after it 16: tag, checksum, offset and
        // length. The offset is therefore at record + 8 and the length at record + 12.
        if (file.size < 12) return Fail("not a TrueType font (shorter than a font header)");
        const uint32_t version = file.U32(0);
        if (version != 0x00010000 && std::memcmp(file.data, "true", 4) != 0)
            return Fail("not a TrueType font");
        const uint16_t count = file.U16(4);
        if (!file.Has(12, 16 * uint64_t{count})) return Fail("the table directory runs past the end of the file");
        // Tables of every tag are checked, also those that Run() does not look up, so one bad
        // record rejects the whole font.
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t record = 12 + 16 * uint64_t{i};
            if (!file.Has(file.U32(record + 8), file.U32(record + 12)))
                return Fail("table \"" + std::string(reinterpret_cast<const char*>(file.data + record), 4) +
                            "\" lies past the end of the file");
        }
        return true;
    }

    // Character map subtables the rasteriser may choose (Unicode ones): each must fit
    // in the map, and so must every place its lookup reads.
    bool CharacterMap(Span cmap) {
        const uint16_t tables = cmap.U16(2);
        if (!cmap.Has(4, 8 * uint64_t{tables})) return Fail("the character map's list runs past its end");
        bool found = false;
        for (uint32_t i = 0; i < tables; ++i) {
            const uint64_t record = 4 + 8 * uint64_t{i};
            const uint16_t platform = cmap.U16(record), encoding = cmap.U16(record + 2);
            const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
            // A subtable for another platform or encoding is passed over, so damage inside it does
            // not reject the font.
            if (!unicode) continue;
            if (!Subtable(cmap, cmap.U32(record + 4))) return false;
            found = true;
        }
        if (!found) return Fail("no Unicode character map");
        return true;
    }

    bool Subtable(Span cmap, uint64_t at) {
        if (!cmap.Has(at, 4)) return Fail("a character map subtable lies past the end of the map");
        // The view runs to the end of the whole map, not to the subtable's own length, so the
        // offsets below are bounded by the map.
        const Span map = cmap.Sub(at, cmap.size - at);
        const uint16_t format = map.U16(0);
        auto bad = [&] { return Fail("character map subtable of format " + std::to_string(format) + " is damaged"); };
        switch (format) {
        case 0: // the lookup reads map[6 + c] for c < length - 6
            if (!map.Has(0, map.U16(2))) return bad();
            return true;
        case 6:
            if (!map.Has(0, 10) || !map.Has(10, 2 * uint64_t{map.U16(8)})) return bad();
            return true;
        case 12:
        case 13:
            // The group count is a full 32-bit number; multiplied by 12 in 64 bits it cannot wrap
            // to a small size that would fit.
            if (!map.Has(0, 16) || !map.Has(16, 12 * uint64_t{map.U32(12)})) return bad();
            return true;
        case 4: {
            if (!map.Has(0, 14)) return bad();
            // The header stores twice the segment count.
            const uint32_t segments = map.U16(6) >> 1;
            // The binary search steps by these header values: they must be the ones
            // the segment count gives.
            uint32_t power = 1, selector = 0;
            while (power * 2 <= segments) power *= 2, ++selector;
            // For 39 segments the loop gives power 32 and selector 5, so the header must hold 64,
            // 5 and 14 (twice 39 - 32). Zero segments is tested first, which keeps segments -
            // power from wrapping.
            if (segments == 0 || map.U16(8) >> 1 != power || map.U16(10) != selector ||
                map.U16(12) >> 1 != segments - power)
                return bad();
            // Four parallel arrays of two-byte entries, with two bytes of padding after the first.
            // For 39 segments they start at 14, 94, 172 and 250. As `ranges` is the last, checking
            // its end covers the other three.
            const uint64_t ends = 14, starts = ends + 2 * uint64_t{segments} + 2,
                           deltas = starts + 2 * uint64_t{segments}, ranges = deltas + 2 * uint64_t{segments};
            if (!map.Has(ranges, 2 * uint64_t{segments})) return bad();
            for (uint32_t s = 0; s < segments; ++s) {
                const uint16_t end = map.U16(ends + 2 * s), start = map.U16(starts + 2 * s);
                const uint16_t range = map.U16(ranges + 2 * s);
                // With a range offset of 0 the glyph id comes from the delta alone and no array is
                // read. Otherwise the offset counts from its own slot in `ranges`, and the segment
                // needs one entry per character: 65 to 90 takes 26 entries, or 52 bytes.
                if (range == 0 || start > end) continue;
                // Glyph ids come from an array reached through the range offset.
                const uint64_t first = ranges + 2 * uint64_t{s} + range;
                if (!map.Has(first, 2 * (uint64_t{end} - start + 1))) return bad();
            }
            return true;
        }
        default:
            return Fail("character map subtable of format " + std::to_string(format) + " is not supported");
        }
    }

    // Every glyph's outline fits between its own start and the next glyph's, and the
    // parts of a composite glyph exist and never lead back to it.
    bool Glyphs(Span loca, Span glyf, bool longOffsets) {
        // One offset more than there are glyphs: the extra one ends the last glyph. The short
        // format stores half the real offset, hence the doubling below.
        std::vector<uint32_t> starts(numGlyphs + 1);
        for (uint32_t i = 0; i <= numGlyphs; ++i)
            starts[i] = longOffsets ? loca.U32(4 * uint64_t{i}) : 2u * loca.U16(2 * uint64_t{i});
        // Ascending offsets that stay within the table make the subtraction and Sub() below valid
        // for each glyph.
        for (uint32_t i = 0; i < numGlyphs; ++i)
            if (starts[i] > starts[i + 1] || starts[i + 1] > glyf.size) return Fail("glyph " + std::to_string(i) + " lies outside the glyph table");
        std::vector<std::vector<uint16_t>> parts(numGlyphs);
        for (uint32_t i = 0; i < numGlyphs; ++i) {
            // Equal offsets mean a glyph without an outline, such as a space; its part list stays
            // empty.
            if (starts[i] == starts[i + 1]) continue;
            if (!Glyph(glyf.Sub(starts[i], starts[i + 1] - starts[i]), parts[i]))
                return Fail("glyph " + std::to_string(i) + " is damaged");
        }
        // Composite parts form no cycle (the rasteriser follows them recursively): a
        // walk with an explicit stack, white / on the stack / done.
        std::vector<uint8_t> state(numGlyphs, 0);
        // Each entry is a glyph and the index of its next part to visit. State 1 means the glyph
        // is on this stack, so meeting it again closes a cycle; state 2 means its parts are done
        // and need no second walk.
        std::vector<std::pair<uint32_t, size_t>> stack;
        for (uint32_t root = 0; root < numGlyphs; ++root) {
            if (state[root] != 0 || parts[root].empty()) continue;
            stack.push_back({root, 0});
            state[root] = 1;
            while (!stack.empty()) {
                auto& [glyph, next] = stack.back();
                if (next == parts[glyph].size()) {
                    state[glyph] = 2;
                    stack.pop_back();
                    continue;
                }
                // The index advances before the push below, since push_back may move the stack's
                // storage and leave `glyph` and `next` dangling.
                const uint16_t part = parts[glyph][next++];
                if (state[part] == 1) return Fail("glyph " + std::to_string(part) + " is made of itself");
                if (stack.size() > 32) return Fail("glyphs nested more than 32 deep");
                if (state[part] == 0) {
                    state[part] = 1;
                    stack.push_back({part, 0});
                }
            }
        }
        return true;
    }

    // Measures one outline without decoding it, and fills `parts` for a composite. A contour count
    // of zero has nothing further to read and passes.
    bool Glyph(Span g, std::vector<uint16_t>& parts) {
        if (!g.Has(0, 10)) return false;
        const int16_t contours = g.S16(0);
        if (contours > 0) {
            uint64_t at = 10;
            // The end point of each contour takes two bytes, and the instruction length after them
            // two more. The last end point is the highest point index, so the point count is one
            // above it.
            if (!g.Has(at, 2 * uint64_t(contours) + 2)) return false;
            const uint32_t points = uint32_t{g.U16(at + 2 * uint64_t(contours - 1))} + 1;
            at += 2 * uint64_t(contours);
            // This may carry `at` past the end; there is at least one point, so the first flag's
            // Has() below catches it.
            at += 2 + uint64_t{g.U16(at)}; // instructions
            uint64_t xBytes = 0, yBytes = 0;
            for (uint32_t p = 0; p < points;) {
                if (!g.Has(at, 1)) return false;
                const uint8_t flags = g.data[at++];
                // Bit 8 adds a byte with the number of further points sharing the flag: a byte of
                // 3 makes the flag count for 4 points.
                uint32_t repeat = 1;
                if (flags & 8) {
                    if (!g.Has(at, 1)) return false;
                    repeat += g.data[at++];
                }
                // A run reaching past the last point counts only up to it, so no coordinate bytes
                // are asked for points that do not exist.
                if (repeat > points - p) repeat = points - p;
                // A coordinate takes one byte when its short bit is set, none when it repeats the
                // previous value, and otherwise two. X uses bits 2 and 16, y uses bits 4 and 32.
                xBytes += repeat * uint64_t((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
                yBytes += repeat * uint64_t((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
                p += repeat;
            }
            return g.Has(at, xBytes + yBytes);
        }
        if (contours < 0) {
            uint64_t at = 10;
            for (bool more = true; more;) {
                if (!g.Has(at, 4)) return false;
                const uint16_t flags = g.U16(at);
                const int16_t part = g.S16(at + 2);
                if (!(flags & 2)) return false; // parts placed by matching points: not read
                // Glyphs() uses the part as an index into its arrays without another test. Read as
                // signed, an id above 32767 is negative and is refused too.
                if (part < 0 || static_cast<uint32_t>(part) >= numGlyphs) return false;
                parts.push_back(static_cast<uint16_t>(part));
                // Flags and index take 4 bytes, then the offsets 4 or 2, then an optional scale of
                // 2, 4 or 8. Flags 1, 2 and 8 together give 4 + 4 + 2 = 10 bytes.
                at += 4 + ((flags & 1) ? 4 : 2);
                at += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
                if (!g.Has(0, at)) return false;
                more = (flags & 32) != 0;
            }
        }
        return true;
    }

    // The old kerning table: the pair list the search runs over.
    bool Kerning(Span kern) {
        auto bad = [&] { return Fail("the \"kern\" table is damaged"); };
        if (!kern.Has(0, 4)) return bad();
        if (kern.U16(2) < 1) return true;
        if (!kern.Has(0, 10)) return bad();
        // Only the first subtable is looked at, and only with this coverage value; other kinds are
        // accepted unchecked.
        if (kern.U16(8) != 1) return true;
        // Pairs start at byte 18 and take 6 bytes each, so 100 pairs need 618 bytes.
        if (!kern.Has(0, 12) || !kern.Has(18, 6 * uint64_t{kern.U16(10)})) return bad();
        return true;
    }

    // Glyph positioning: only the pair adjustments the rasteriser reads for kerning.
    bool Positioning(Span gpos) {
        auto bad = [&] { return Fail("the \"GPOS\" table is damaged"); };
        if (!gpos.Has(0, 10)) return bad();
        if (gpos.U16(0) != 1 || gpos.U16(2) != 0) return true; // a version that is not read
        const uint64_t list = gpos.U16(8);
        if (!gpos.Has(list, 2) || !gpos.Has(list + 2, 2 * uint64_t{gpos.U16(list)})) return bad();
        for (uint32_t i = 0, n = gpos.U16(list); i < n; ++i) {
            // Offsets nest: a lookup's counts from the list, a subtable's from its lookup. Lookups
            // of a type other than 2 are skipped.
            const uint64_t lookup = list + gpos.U16(list + 2 + 2 * uint64_t{i});
            if (!gpos.Has(lookup, 6)) return bad();
            if (gpos.U16(lookup) != 2) continue;
            const uint16_t subtables = gpos.U16(lookup + 4);
            if (!gpos.Has(lookup + 6, 2 * uint64_t{subtables})) return bad();
            for (uint32_t s = 0; s < subtables; ++s)
                if (!PairSubtable(gpos, lookup + gpos.U16(lookup + 6 + 2 * uint64_t{s}))) return bad();
        }
        return true;
    }

    // The largest index a coverage table gives, or -1 when it gives none; false when
    // it does not fit.
    static bool Coverage(Span t, uint64_t at, int64_t& maxIndex) {
        // Signed and 64 bits wide, so -1 can stand for an empty table and the sum of a range
        // cannot overflow.
        maxIndex = -1;
        if (!t.Has(at, 4)) return false;
        const uint16_t format = t.U16(at), count = t.U16(at + 2);
        if (format == 1) {
            if (!t.Has(at + 4, 2 * uint64_t{count})) return false;
            maxIndex = int64_t{count} - 1;
        } else if (format == 2) {
            if (!t.Has(at + 4, 6 * uint64_t{count})) return false;
            for (uint32_t r = 0; r < count; ++r) {
                const uint64_t rec = at + 4 + 6 * uint64_t{r};
                const int64_t start = t.U16(rec), end = t.U16(rec + 2), index = t.U16(rec + 4);
                // A range of glyphs 10 to 14 with first index 3 gives indices 3 to 7, so 7 is its
                // largest. Reversed ranges cover nothing.
                if (end >= start) maxIndex = std::max(maxIndex, index + end - start);
            }
        }
        return true;
    }

    // Checks that a class table fits: format 1 has one two-byte class per glyph after 6 bytes,
    // format 2 has six-byte ranges after 4.
    static bool ClassDef(Span t, uint64_t at) {
        if (!t.Has(at, 4)) return false;
        const uint16_t format = t.U16(at);
        if (format == 1) return t.Has(at, 6) && t.Has(at + 6, 2 * uint64_t{t.U16(at + 4)});
        if (format == 2) return t.Has(at + 4, 6 * uint64_t{t.U16(at + 2)});
        return true; // not read
    }

    // Offsets inside count from `table`. The coverage is checked before the value formats, so it
    // must fit even when the values are not read.
    static bool PairSubtable(Span gpos, uint64_t table) {
        if (!gpos.Has(table, 8)) return false;
        int64_t maxIndex = -1;
        if (!Coverage(gpos, table + gpos.U16(table + 2), maxIndex)) return false;
        const uint16_t format = gpos.U16(table);
        if (gpos.U16(table + 4) != 4 || gpos.U16(table + 6) != 0) return true; // values not read
        if (format == 1) {
            if (!gpos.Has(table, 10)) return false;
            const uint16_t sets = gpos.U16(table + 8);
            // The set of a covered glyph is looked up before its index is compared with
            // the count: every index the coverage gives must have a set.
            if (maxIndex >= sets || !gpos.Has(table + 10, 2 * uint64_t{sets})) return false;
            for (uint32_t i = 0; i < sets; ++i) {
                const uint64_t set = table + gpos.U16(table + 10 + 2 * uint64_t{i});
                // A set is a count followed by 4-byte records: the second glyph and the single
                // value that the formats above allow.
                if (!gpos.Has(set, 2) || !gpos.Has(set + 2, 4 * uint64_t{gpos.U16(set)})) return false;
            }
        } else if (format == 2) {
            if (!gpos.Has(table, 16)) return false;
            if (!ClassDef(gpos, table + gpos.U16(table + 8)) || !ClassDef(gpos, table + gpos.U16(table + 10)))
                return false;
            // One two-byte value for each pair of classes. The product is taken in 64 bits because
            // two large 16-bit counts overflow an int.
            const uint64_t records = uint64_t{gpos.U16(table + 12)} * gpos.U16(table + 14);
            if (!gpos.Has(table + 16, 2 * records)) return false;
        }
        return true;
    }

    bool Run() {
        if (!Directory()) return false;
        Span cmap, head, hhea, hmtx, maxp, loca, glyf, kern, gpos;
        if (!Required("cmap", 4, cmap) || !Required("head", 54, head) || !Required("hhea", 36, hhea) ||
            !Required("hmtx", 4, hmtx) || !Required("maxp", 6, maxp) || !Required("loca", 2, loca) ||
            !Required("glyf", 0, glyf))
            return false;
        const uint16_t unitsPerEm = head.U16(18);
        // Also keeps out zero, by which no scale could be computed.
        if (unitsPerEm < 16 || unitsPerEm > 16384) return Fail("units per em outside 16..16384");
        const uint16_t locaFormat = head.U16(50);
        if (locaFormat > 1) return Fail("unknown glyph location format");
        numGlyphs = maxp.U16(4);
        if (numGlyphs == 0) return Fail("no glyphs");
        if (!loca.Has(0, uint64_t{numGlyphs + 1} * (locaFormat ? 4 : 2))) return Fail("the \"loca\" table is too short");
        const uint32_t longMetrics = hhea.U16(34);
        if (longMetrics == 0) return Fail("no horizontal metrics");
        // The first `longMetrics` glyphs take 4 bytes each, the rest 2: 200 glyphs with 180 long
        // metrics need 720 + 40 = 760. The comparison keeps the subtraction from wrapping when
        // there are more metrics than glyphs.
        const uint64_t metricsSize =
            4 * uint64_t{longMetrics} + (numGlyphs > longMetrics ? 2 * uint64_t{numGlyphs - longMetrics} : 0);
        if (!hmtx.Has(0, metricsSize)) return Fail("the \"hmtx\" table is too short");
        if (!CharacterMap(cmap)) return false;
        if (!Glyphs(loca, glyf, locaFormat == 1)) return false;
        // Both kerning tables are optional; an absent one is no failure.
        if (Find("kern", kern) && !Kerning(kern)) return false;
        if (Find("GPOS", gpos) && !Positioning(gpos)) return false;
        return true;
    }
};

} // namespace

bool CheckFontTables(const uint8_t* data, size_t size, std::string& error, int* numGlyphs) {
    Checker checker{{data, size}, error};
    const bool ok = checker.Run();
    // A failed check reports 0 glyphs, even when the count had already been read.
    if (numGlyphs) *numGlyphs = ok ? static_cast<int>(checker.numGlyphs) : 0;
    return ok;
}

} // namespace Dravik
