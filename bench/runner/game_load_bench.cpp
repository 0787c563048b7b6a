// Loading a 64 MB game file of sprite, texture-item and texture-page chunks through RunnerLoadGame and
// both walks, against read(2) of the same bytes into a fresh buffer. The pages are real PNG files, so
// the load reads their headers as it reads a game's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "gamedata/gamedata_chunks.h"
#include "os/load_save.h"
#include "ratio_reporter.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "runner/run_state.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"

namespace {

// Writes a game file of about 64 MB into a new temporary directory, then times a complete load of
// it against a plain read of the same file. s_path ties the parts together: MakeFile sets it, the
// baseline opens it and main uses it to clean up. The loading side instead goes through the
// engine's globals for the file name, data and size, and gives everything back after each pass.
// The file has to exist before Bench_Main starts the benchmarks.
constexpr size_t FILE_BYTES = 64u << 20;
constexpr uint32_t PAGE_SIDE = 256; // texels of noise: the encoded page is about as large as its 256 KB of pixels

std::string s_path;

void MakeFile()
{
    char dir[] = "/tmp/vantrel_load_benchXXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    s_path = std::string(dir) + "/game.unx";
    // BM_LoadGame names the file only as "game.unx", so the directory, with its closing slash, is
    // supplied here.
    LoadSave_SetBundlePrefix((std::string(dir) + "/").c_str());
    GDWriter w;
    GD_Begin(w);
    GD_WriteHeader(w, GDHeader{});
    GD_BeginChunk(w, "SPRT");
    GD_U32(w, 0);
    GD_EndChunk(w);
    std::vector<uint32_t> texels(size_t(PAGE_SIDE) * PAGE_SIDE);
    uint32_t seed = 0x9E3779B9u;
    for (uint32_t& texel : texels) {
        // Unsigned arithmetic wraps modulo 2^32, so the noise is the same on every run.
        seed = seed * 1664525u + 1013904223u;
        texel = seed;
    }
    std::vector<uint8_t> page = GD_PngImage(PAGE_SIDE, PAGE_SIDE, texels);
    // Integer division keeps only whole pages within the 64 MB. If a page took exactly 262,144
    // bytes there would be 256 pages, and 1,024 texture items at four to a page.
    size_t pages = FILE_BYTES / page.size();
    GD_WriteTexturePageItems(w, std::vector<int16_t>(pages * 4, 0));
    std::vector<GDTexture> textures(pages);
    for (GDTexture& t : textures)
        t.image = page;
    GD_WriteTextures(w, textures, true);
    GD_WriteStrings(w);
    if (!GD_SaveFile(GD_Finish(w), s_path))
        std::abort();
}

void BM_ReadBaseline(benchmark::State& state)
{
    struct stat info;
    stat(s_path.c_str(), &info);
    for (auto _ : state) {
        int fd = open(s_path.c_str(), O_RDONLY);
        // Allocated and freed inside the timed loop, so the baseline pays for a fresh buffer on
        // each pass.
        uint8_t* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(info.st_size)));
        ssize_t done = 0;
        // read may return fewer bytes than asked for, so each turn continues at data + done; an
        // error or an early end of file stops the loop.
        while (done < info.st_size) {
            ssize_t n = read(fd, data + done, static_cast<size_t>(info.st_size - done));
            if (n <= 0)
                break;
            done += n;
        }
        close(fd);
        benchmark::DoNotOptimize(data[done - 1]);
        std::free(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * info.st_size);
}
// Wall-clock time is used because time spent blocked on the disk does not count as CPU time.
BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadGame(benchmark::State& state)
{
    for (auto _ : state) {
        // Allocated anew for each pass because the cleanup below frees it. sizeof counts the
        // terminating zero, so this is 9 bytes for 8 characters.
        g_GameFileName = static_cast<char*>(MemoryManager::Alloc(sizeof "game.unx", __FILE__, __LINE__, false));
        std::snprintf(g_GameFileName, sizeof "game.unx", "game.unx");
        // Nothing else here sets g_GameFileData and g_GameFileSize, so this call has to come
        // before the two that take them.
        RunnerLoadGame();
        Runner_ReadHeader(g_GameFileData, g_GameFileSize);
        bool ok = LoadGameData(g_GameFileData, g_GameFileSize);
        benchmark::DoNotOptimize(ok);
        // Freeing the loaded data, the file and the name happens with the clock stopped, and it
        // also runs after a failed load.
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("load failed");
        ChunkWalk_FreeGameData();
        GameFile_Release();
        MemoryManager::Free(g_GameFileName);
        g_GameFileName = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FILE_BYTES));
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    g_GCSettings.freeMode = false;
    g_GCSettings.freeModeRequested = false;
    Variable_BuiltIn_Init();
    Code_Variable_Init(0, 0, 0);
    MakeFile();
    const RatioTarget targets[] = {{"BM_LoadGame", "BM_ReadBaseline", 1.25}};
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    // The file goes first because rmdir removes only an empty directory. The text before the last
    // slash is that directory: "/tmp/x/game.unx" gives "/tmp/x".
    std::remove(s_path.c_str());
    rmdir(s_path.substr(0, s_path.rfind('/')).c_str());
    return status;
}
