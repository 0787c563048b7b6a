// Kerning pairs for FreeType fonts. Only pairs listed in the face's "kern" table can kern, so those are
// the only ones asked of FreeType; a face without a readable table is asked pair by pair.
#include "draw/font_kerning.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "core/memory_manager.h"
#include "draw/font.h"

namespace {

// Collects the kerning pairs of a FreeType font and attaches them to its glyph records.
// FontKerning_Add maps glyph indices back to characters, gathers pairs in a growing list, sorts
// them by right and then left character, and enlarges each record to hold its run.
// Kerning_ReadTable proposes pairs from the face's table; if it answers false, the mapped
// characters are tried against each other. Either way the amount comes from FT_Get_Kerning, and a
// pair is stored only if its left code is below its right one.
struct KerningPair {
    uint16_t right; // the glyph's own character
    uint16_t left;  // the earlier character
    int16_t amount;
};

// Sorted by glyph index, so that characters sharing one glyph stand next to each other.
struct CodeOfGlyph {
    FT_UInt glyph;
    uint16_t code;
};

// Starts out zeroed. FontKerning_Add frees the array once the pairs have been copied into the
// glyph records.
struct PairList {
    KerningPair* pairs;
    int64_t count;
    int64_t capacity;
};

void PairList_Add(PairList* list, KerningPair pair)
{
    // Capacity goes 256, 512, 1024 and so on, which keeps the number of reallocations small for
    // large fonts.
    if (list->count == list->capacity) {
        list->capacity = list->capacity == 0 ? 256 : list->capacity * 2;
        list->pairs = static_cast<KerningPair*>(MemoryManager::ReAlloc(
            list->pairs, sizeof(KerningPair) * size_t(list->capacity), __FILE__, __LINE__));
    }
    list->pairs[list->count++] = pair;
}

// Font tables are big-endian: bytes 01 02 give 0x0102. Reading byte by byte also works at
// unaligned offsets.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Read32(const uint8_t* p) { return uint32_t(Read16(p)) << 16 | Read16(p + 2); }

// The amount is in whole pixels at the face's current size. A failed query counts as no kerning,
// and callers drop zero amounts.
int16_t Kerning_Amount(FT_Face face, FT_UInt left, FT_UInt right)
{
    FT_Vector delta = {0, 0};
    if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    // Rounds up from 26.6: 64 gives 127 >> 6 = 1 and -128 gives -65 >> 6 = -2.
    return delta.x == 0 ? 0 : int16_t((delta.x + 63) >> 6);
}

// The codes of one glyph index: a run of the list sorted by glyph.
void Kerning_CodesOf(const CodeOfGlyph* map, int64_t count, FT_UInt glyph, int64_t* first, int64_t* end)
{
    // Only the glyph index is compared, so the code in the key is a filler. For glyphs 3, 5, 5, 9
    // a search for 5 gives first 1 and end 3; an index that is absent gives first equal to end.
    const CodeOfGlyph key = {glyph, 0};
    auto less = [](const CodeOfGlyph& a, const CodeOfGlyph& b) { return a.glyph < b.glyph; };
    *first = std::lower_bound(map, map + count, key, less) - map;
    *end = std::upper_bound(map, map + count, key, less) - map;
}

// Turns a pair of glyph indices into pairs of characters. Glyphs that no mapped character uses are
// dropped before FreeType is asked.
void Kerning_AddTablePair(FT_Face face, const CodeOfGlyph* map, int64_t count, FT_UInt left, FT_UInt right,
    PairList* list)
{
    int64_t l0, l1, r0, r1;
    Kerning_CodesOf(map, count, left, &l0, &l1);
    if (l0 == l1)
        return;
    Kerning_CodesOf(map, count, right, &r0, &r1);
    if (r0 == r1)
        return;
    const int16_t amount = Kerning_Amount(face, left, right);
    if (amount == 0)
        return;
    // One glyph can serve several characters, so a table pair may fan out. With left codes 65 and
    // 913 and right code 86, only 65 before 86 is added, since 913 is not below 86.
    for (int64_t r = r0; r < r1; r++)
        for (int64_t l = l0; l < l1; l++)
            if (map[l].code < map[r].code)
                PairList_Add(list, {map[r].code, map[l].code, amount});
}

// Format-0 subtables of a version 0 (Microsoft) or version 1 (Apple) "kern" table; false when the
// face has none or it cannot be read.
bool Kerning_ReadTable(FT_Face face, const CodeOfGlyph* map, int64_t count, PairList* list)
{
    FT_ULong length = 0;
    // A null buffer with length 0 only asks for the table's size. Four bytes are needed to read
    // the version and the count.
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
        return false;
    uint8_t* table = static_cast<uint8_t*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table, &length) != 0) {
        MemoryManager::Free(table);
        return false;
    }
    // The Apple form starts with a 32-bit version, whose upper half is 1, and has a 32-bit count
    // at byte 4; the Microsoft form has 16-bit fields and its count at byte 2.
    const bool apple = Read16(table) == 1;
    uint32_t tables = apple ? (length >= 8 ? Read32(table + 4) : 0) : Read16(table + 2);
    size_t at = apple ? 8 : 4;
    for (uint32_t t = 0; t < tables; t++) {
        const size_t header = apple ? 8 : 6;
        // Besides the subtable header, the 8 bytes that precede the pairs in format 0 must fit, as
        // the pair count is read before the format is tested.
        if (at + header + 8 > length)
            break;
        const uint32_t size = apple ? Read32(table + at) : Read16(table + at + 2);
        const uint16_t coverage = Read16(table + at + (apple ? 4 : 4));
        // The two forms place the format in opposite bytes of the coverage word. Apple's top bit
        // marks vertical kerning, while Microsoft's lowest bit marks horizontal.
        const int format = apple ? coverage & 0xFF : coverage >> 8;
        const bool horizontal = apple ? (coverage & 0x8000) == 0 : (coverage & 1) != 0;
        const uint8_t* pairs = table + at + header;
        const uint32_t pairCount = Read16(pairs);
        // Pairs are bounded by the end of the whole table, not by the subtable's size. Each takes
        // 6 bytes, of which the last two, the table's own amount, are not read.
        if (format == 0 && horizontal)
            for (uint32_t i = 0; i < pairCount && at + header + 8 + size_t(i + 1) * 6 <= length; i++) {
                const uint8_t* pair = pairs + 8 + size_t(i) * 6;
                Kerning_AddTablePair(face, map, count, Read16(pair), Read16(pair + 2), list);
            }
        // A size smaller than the header cannot lead to a next subtable, and 0 would read the same
        // one again.
        if (size < header)
            break;
        at += size;
    }
    MemoryManager::Free(table);
    // Also true when no pair was added, so that a readable table without useful pairs does not
    // start the slow search.
    return true;
}

bool Kerning_PairBefore(const KerningPair& a, const KerningPair& b)
{
    return a.right != b.right ? a.right < b.right : a.left < b.left;
}

} // namespace

void FontKerning_Add(CFontQM* font, FT_Face face)
{
    const int32_t count = font->m_glyphCount;
    CodeOfGlyph* map = static_cast<CodeOfGlyph*>(
        MemoryManager::Alloc(sizeof(CodeOfGlyph) * size_t(count) + 1, __FILE__, __LINE__, false));
    int64_t mapped = 0;
    // Entry 0 of a FreeType font is the space made apart from the listed codes.
    for (int32_t i = 0; i < count; i++)
        if (font->m_glyphs[i]->x == -1)
            map[mapped++] = {FT_Get_Char_Index(face, font->m_glyphs[i]->character), font->m_glyphs[i]->character};
    // Kerning_CodesOf searches by halving and relies on this order.
    std::sort(map, map + mapped, [](const CodeOfGlyph& a, const CodeOfGlyph& b) {
        return a.glyph != b.glyph ? a.glyph < b.glyph : a.code < b.code;
    });
    PairList list = {};
    if (!FT_IS_SFNT(face) || !Kerning_ReadTable(face, map, mapped, &list)) {
        // The cost grows with the square of the table: 1000 mapped characters mean 499500 queries.
        for (int64_t r = 0; r < mapped; r++)
            for (int64_t l = 0; l < mapped; l++)
                if (map[l].code < map[r].code) {
                    const int16_t amount = Kerning_Amount(face, map[l].glyph, map[r].glyph);
                    if (amount != 0)
                        PairList_Add(&list, {map[r].code, map[l].code, amount});
                }
    }
    std::sort(list.pairs, list.pairs + list.count, Kerning_PairBefore);
    // Glyphs are sorted by character, so each run of pairs meets its glyph walking forward.
    int32_t g = 0;
    for (int64_t p = 0; p < list.count;) {
        int64_t end = p;
        while (end < list.count && list.pairs[end].right == list.pairs[p].right)
            end++;
        // Two records can share code 32 when the face lists it too; the x test steps over the
        // space made apart. Since the runs come in ascending order, g never has to go back.
        while (g < count && (font->m_glyphs[g]->character < list.pairs[p].right || font->m_glyphs[g]->x != -1))
            g++;
        if (g < count && font->m_glyphs[g]->character == list.pairs[p].right) {
            // A pair listed twice in the table is kept once.
            int32_t kept = 0;
            int16_t pairs[FONT_MAX_KERNING_PAIRS * 2];
            for (int64_t i = p; i < end && kept < FONT_MAX_KERNING_PAIRS; i++) {
                // Sorting put equal left codes side by side, so comparing with the last kept pair
                // is enough. The cast restores codes from 0x8000 up, which are negative in the
                // signed array.
                if (kept > 0 && uint16_t(pairs[(kept - 1) * 2]) == list.pairs[i].left)
                    continue;
                pairs[kept * 2] = int16_t(list.pairs[i].left);
                pairs[kept * 2 + 1] = list.pairs[i].amount;
                kept++;
            }
            CFontGlyph* glyph = static_cast<CFontGlyph*>(MemoryManager::ReAlloc(
                font->m_glyphs[g], sizeof(CFontGlyph) + size_t(kept) * 4, __FILE__, __LINE__));
            memcpy(glyph + 1, pairs, size_t(kept) * 4);
            glyph->kerningCount = int16_t(kept);
            // ReAlloc may have moved the record, so the table must take the new address.
            font->m_glyphs[g] = glyph;
        }
        p = end;
    }
    MemoryManager::Free(list.pairs);
    MemoryManager::Free(map);
}
