// Building DejaVu Sans's glyph table (every listed glyph's metrics, kerning pairs from the face's table,
// the sort) against loading each listed glyph with FreeType alone.
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "draw/font.h"
#include "draw/font_face.h"
#include "ratio_reporter.h"

namespace {

// Two benchmarks share one face, which main opens and sizes before Bench_Main runs them. One fills
// a new font from that face on each iteration, the other only walks its character map and loads
// glyphs, and the target list ties the first time to 1.5 times the second. The face and library
// are released after the runs, the face first because it belongs to the library.
constexpr const char* FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FT_Library s_Library;
FT_Face s_Face;

void BM_BuildGlyphTable(benchmark::State& state)
{
    int64_t glyphs = 0, pairs = 0;
    for (auto _ : state) {
        CFontQM* font = CFontQM::Create();
        FontFace_BuildGlyphs(font, s_Face);
        // The counts are read before the font is deleted, with the clock stopped, so only creating
        // and filling it is timed.
        state.PauseTiming();
        glyphs = font->m_glyphCount;
        pairs = 0;
        for (int32_t i = 0; i < font->m_glyphCount; i++)
            pairs += font->m_glyphs[i]->kerningCount;
        CFontQM::Delete(font);
        state.ResumeTiming();
    }
    state.counters["glyphs"] = double(glyphs);
    state.counters["kerning_pairs"] = double(pairs);
}
BENCHMARK(BM_BuildGlyphTable)->Unit(benchmark::kMillisecond);

void BM_FreeTypeLoadEachGlyph(benchmark::State& state)
{
    for (auto _ : state) {
        FT_UInt index = 0;
        FT_Load_Glyph(s_Face, FT_Get_Char_Index(s_Face, 32), 0);
        // FT_Get_Next_Char sets index to 0 at the end of the map, which ends the loop; characters
        // above 0xFFFF are stepped over without loading.
        for (FT_ULong c = FT_Get_First_Char(s_Face, &index); index != 0; c = FT_Get_Next_Char(s_Face, c, &index))
            if (c <= 0xFFFF)
                FT_Load_Glyph(s_Face, index, 0);
        benchmark::DoNotOptimize(s_Face->glyph->advance.x);
    }
}
BENCHMARK(BM_FreeTypeLoadEachGlyph)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The size is in 64ths of a point: 12 points at 96 dpi give 16 pixels per em.
    if (FT_Init_FreeType(&s_Library) != 0 || FT_New_Face(s_Library, FACE, 0, &s_Face) != 0
        || FT_Set_Char_Size(s_Face, 0, 12 * 64, 96, 96) != 0 || FT_Select_Charmap(s_Face, FT_ENCODING_UNICODE) != 0) {
        std::fprintf(stderr, "font_face bench: cannot open %s\n", FACE);
        return 1;
    }
    const RatioTarget targets[] = {
        {"BM_BuildGlyphTable", "BM_FreeTypeLoadEachGlyph", 1.5},
    };
    const int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    FT_Done_Face(s_Face);
    FT_Done_FreeType(s_Library);
    return status;
}
