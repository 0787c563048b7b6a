// The game-data builder's asset stages on the game's own manifest, each against the libraries it calls doing
// the same work alone: art against librsvg, cairo and libpng; fonts against FreeType and libpng; sounds
// against libvorbis encoding the same samples.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <librsvg/rsvg.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "gamebuild/art/art.h"
#include "gamebuild/manifest.h"
#include "gamebuild/stages.h"
#include "gamebuild/synth/synth.h"
#include "ratio_reporter.h"

namespace {

// Times three builder stages on one parsed manifest, each beside a benchmark that makes the
// library calls without the stage around them. main fills s_Manifest before handing over to
// Bench_Main, and every benchmark takes its list of work from it. The art and sound baselines load
// or synthesize their input before the timed loop, while a stage benchmark times the whole stage
// call. TARGETS then pairs each stage with its baseline.
const std::string DATA = VANTREL_GAME_DATA_DIR;
const std::string FONTS = "/usr/share/fonts/truetype/dejavu";
GBManifest s_Manifest;

// Compresses one page in memory and returns the PNG's size in bytes. rgba must hold at least width
// * height * 4 bytes.
size_t PngPage(const std::vector<uint8_t>& rgba, int width, int height)
{
    std::vector<uint8_t> out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    // The buffer is sized for the largest possible result, so a single write is enough. size goes
    // in as the capacity and comes back as the bytes written.
    out.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = out.size();
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    return size;
}

void BM_ArtStage(benchmark::State& state)
{
    for (auto _ : state) {
        // A new list in each iteration keeps problems from piling up over the run; freeing the
        // stage's result is timed as well.
        std::vector<GBProblem> problems;
        GBArt art = Stage_Art(s_Manifest, problems);
        benchmark::DoNotOptimize(art.pages.size());
    }
}
BENCHMARK(BM_ArtStage)->Unit(benchmark::kMillisecond);

// Every strip rendered by librsvg or drawn with cairo, the pages and the contact sheet written as PNG.
void BM_ArtLibrariesAlone(benchmark::State& state)
{
    ArtPalette palette;
    std::string text, error;
    Stage_ReadFile(DATA + "/art/palette.txt", text);
    Art_ReadPalette(text, palette, error);
    // Runs parallel to sprites.items. An absent sprite keeps an empty text here and is skipped by
    // the same present flag in the timed loop.
    std::vector<std::string> svgs(s_Manifest.sprites.items.size());
    for (size_t i = 0; i < svgs.size(); i++)
        if (s_Manifest.sprites.present[i])
            Stage_ReadFile(DATA + "/art/" + s_Manifest.sprites.items[i].name + ".svg", svgs[i]);
    // The pages' pixels, so libpng compresses what the stage compresses.
    std::vector<std::vector<uint8_t>> pages;
    {
        std::vector<GBProblem> problems;
        for (const std::vector<uint8_t>& file : Stage_Art(s_Manifest, problems).pages) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&image, file.data(), file.size());
            // Beginning the read fills in the size and the file's own format. RGBA has to be set
            // after that and before PNG_IMAGE_SIZE, which computes the buffer from the format, at
            // four bytes a pixel.
            image.format = PNG_FORMAT_RGBA;
            pages.emplace_back(PNG_IMAGE_SIZE(image));
            png_image_finish_read(&image, nullptr, pages.back().data(), 0, nullptr);
        }
    }
    for (auto _ : state) {
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2048, 1800);
        cairo_t* sheetCr = cairo_create(sheet);
        for (size_t i = 0; i < svgs.size(); i++) {
            if (!s_Manifest.sprites.present[i])
                continue;
            const GBSprite& s = s_Manifest.sprites.items[i];
            // The frames lie side by side in one strip: 4 frames of 32 pixels make a surface 128
            // wide.
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.width * s.frames, s.height);
            cairo_t* cr = cairo_create(surface);
            // A drawing found in code takes precedence over the SVG text; librsvg renders only the
            // sprites without one.
            if (const ArtDrawing* drawing = Art_FindDrawing(s.name))
                drawing->draw(cr, palette, s.width, s.height, s.frames);
            else {
                RsvgHandle* handle = rsvg_handle_new_from_data(
                    reinterpret_cast<const guint8*>(svgs[i].data()), svgs[i].size(), nullptr);
                const RsvgRectangle viewport = {0, 0, double(s.width * s.frames), double(s.height)};
                rsvg_handle_render_document(handle, cr, &viewport, nullptr);
                g_object_unref(handle);
            }
            // This ends the context only. The surface holds its own reference and still serves as
            // the source for the sheet below.
            cairo_destroy(cr);
            // The save and restore keep the scale from compounding: without them the second sprite
            // would be drawn at 0.01 instead of 0.1. Each strip is painted at the sheet's origin,
            // over the ones before it.
            cairo_save(sheetCr);
            cairo_scale(sheetCr, 0.1, 0.1);
            cairo_set_source_surface(sheetCr, surface, 0, 0);
            cairo_paint(sheetCr);
            cairo_restore(sheetCr);
            cairo_surface_destroy(surface);
        }
        cairo_destroy(sheetCr);
        // The callback discards the bytes and reports success, so the encoding is timed without
        // any disk write.
        cairo_surface_write_to_png_stream(sheet, [](void*, const unsigned char*, unsigned int) {
            return CAIRO_STATUS_SUCCESS; }, nullptr);
        cairo_surface_destroy(sheet);
        // PngPage reads GB_PAGE_SIZE squared pixels from each page, so the pages decoded above
        // must be at least that large.
        for (const std::vector<uint8_t>& page : pages)
            benchmark::DoNotOptimize(PngPage(page, GB_PAGE_SIZE, GB_PAGE_SIZE));
    }
}
BENCHMARK(BM_ArtLibrariesAlone)->Unit(benchmark::kMillisecond);

void BM_FontStage(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<GBProblem> problems;
        GBFonts fonts = Stage_Fonts(s_Manifest, FONTS, problems);
        benchmark::DoNotOptimize(fonts.pages.size());
    }
}
BENCHMARK(BM_FontStage)->Unit(benchmark::kMillisecond);

// Each face opened and sized, every glyph rendered by FreeType, one page written as PNG.
void BM_FontLibrariesAlone(benchmark::State& state)
{
    // The page stays blank, since FreeType renders each glyph into the face's own slot and nothing
    // copies it here. One page is compressed per iteration, however many fonts there are.
    std::vector<uint8_t> page(size_t(GB_PAGE_SIZE) * GB_PAGE_SIZE * 4, 0);
    for (auto _ : state) {
        FT_Library library;
        FT_Init_FreeType(&library);
        for (size_t i = 0; i < s_Manifest.fonts.items.size(); i++) {
            if (!s_Manifest.fonts.present[i])
                continue;
            const GBFont& f = s_Manifest.fonts.items[i];
            FT_Face face;
            // A nonzero result is an error, so a face that cannot be opened is left out of the
            // baseline.
            if (FT_New_Face(library, (FONTS + "/" + f.face + ".ttf").c_str(), 0, &face))
                continue;
            // A width of 0 means the same as the height.
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.size));
            // Codes 32 to 126 are the 95 printable ASCII characters; the single load after the
            // loop makes 96 per face.
            for (FT_ULong c = 32; c <= 126; c++)
                FT_Load_Char(face, c, FT_LOAD_RENDER);
            FT_Load_Char(face, 0x25AF, FT_LOAD_RENDER);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        benchmark::DoNotOptimize(PngPage(page, GB_PAGE_SIZE, GB_PAGE_SIZE));
    }
}
BENCHMARK(BM_FontLibrariesAlone)->Unit(benchmark::kMillisecond);

void BM_SoundStage(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<GBProblem> problems;
        GBSounds sounds = Stage_Sounds(s_Manifest, problems);
        benchmark::DoNotOptimize(sounds.sounds.size());
    }
}
BENCHMARK(BM_SoundStage)->Unit(benchmark::kMillisecond);

// libvorbis encoding the music's samples, made once before timing.
void BM_VorbisEncodeAlone(benchmark::State& state)
{
    std::vector<SynthPiece> pieces;
    for (size_t i = 0; i < s_Manifest.sounds.items.size(); i++) {
        std::string text, error;
        // A sound with no readable text under music is left out, as is one that Synth_Music
        // rejects, so pieces can be shorter than the manifest's list.
        if (!s_Manifest.sounds.present[i] ||
            !Stage_ReadFile(DATA + "/music/" + s_Manifest.sounds.items[i].name + ".txt", text))
            continue;
        SynthPiece piece;
        SynthWork work;
        if (Synth_Music(text, s_Manifest.sounds.items[i].length, piece, work, error))
            pieces.push_back(piece);
    }
    // The third argument is the position in pieces, not in the manifest: if the first sound was
    // skipped, the second is encoded with 0.
    for (auto _ : state)
        for (size_t p = 0; p < pieces.size(); p++)
            benchmark::DoNotOptimize(Synth_EncodeVorbis(pieces[p].left, pieces[p].right, int32_t(p)).size());
}
BENCHMARK(BM_VorbisEncodeAlone)->Unit(benchmark::kMillisecond);

// A stage taking 120 ms against 100 ms for its libraries has a ratio of 1.2 and meets 1.25.
const RatioTarget TARGETS[] = {
    {"BM_ArtStage", "BM_ArtLibrariesAlone", 1.25},
    {"BM_FontStage", "BM_FontLibrariesAlone", 1.25},
    {"BM_SoundStage", "BM_VorbisEncodeAlone", 1.5},
};

} // namespace

int main(int argc, char** argv)
{
    std::string text;
    std::vector<GBProblem> problems;
    if (!Stage_ReadFile(DATA + "/game.manifest", text)) {
        std::fprintf(stderr, "gamedata_assets: cannot read %s/game.manifest\n", DATA.c_str());
        return 1;
    }
    // This must come before Bench_Main, as the benchmarks read s_Manifest when they run. Any
    // problem ends the program with status 1, and only the first is printed.
    s_Manifest = Manifest_Read("game.manifest", DATA, text, problems);
    if (!problems.empty()) {
        std::fprintf(stderr, "gamedata_assets: %s\n", GB_ProblemText(problems[0]).c_str());
        return 1;
    }
    return Bench_Main(argc, argv, TARGETS, std::size(TARGETS));
}
