// Start-up as a player sees it: the release executable started on the built game, from exec to its
// first buffer swap (a preloaded probe stamps the swap and ends the process). The baseline starts the
// same executable on the same game whose texture pages are stored already decoded (raw RGBA texels
// instead of PNG), so the ratio is what decoding the pages still adds to the first frame. The same
// start-up is also set against the 200 ms a player should wait at most.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "support/decoded_pages.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch directory with a copy of the executable, the game's files in "assets/" beside it and a
// HOME of its own.
struct Bundle {
    std::string dir;

    explicit Bundle(bool decodedPages)
    {
        char name[] = "/tmp/vantrel_startupXXXXXX";
        if (!mkdtemp(name))
            std::abort();
        dir = name;
        fs::create_directories(dir + "/assets");
        fs::create_directories(dir + "/home");
        fs::copy_file(VANTREL_EXECUTABLE, dir + "/vantrel");
        std::string assets = VANTREL_BUILT_GAME_ASSETS;
        for (const fs::directory_entry& entry : fs::directory_iterator(assets)) {
            std::string target = dir + "/assets/" + entry.path().filename().string();
            if (decodedPages && entry.path().filename() == "game.unx") {
                std::vector<uint8_t> file = GameFile_WithDecodedPages(ReadFile(entry.path().string()));
                std::ofstream(target, std::ios::binary)
                    .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            } else {
                fs::copy_file(entry.path(), target);
            }
        }
    }
    ~Bundle() { fs::remove_all(dir); }
};

double Monotonic()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Seconds from just before the fork to the first swap; negative when the game ended without one.
double StartToFirstSwap(const Bundle& bundle)
{
    std::string stamp = bundle.dir + "/first_swap";
    fs::remove(stamp);
    std::string executable = bundle.dir + "/vantrel";
    double start = Monotonic();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", (bundle.dir + "/home").c_str(), 1);
        setenv("LD_PRELOAD", VANTREL_FIRST_SWAP_PROBE, 1);
        setenv("VANTREL_FIRST_SWAP_FILE", stamp.c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long seconds = 0;
    long nanoseconds = 0;
    FILE* file = std::fopen(stamp.c_str(), "r");
    bool read = file && std::fscanf(file, "%lld %ld", &seconds, &nanoseconds) == 2;
    if (file)
        std::fclose(file);
    return read ? double(seconds) + double(nanoseconds) * 1e-9 - start : -1;
}

template <bool DecodedPages>
void BM_StartupToFirstFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (scripts/bench starts Xvfb)");
        return;
    }
    static Bundle bundle(DecodedPages);
    for (auto _ : state) {
        double seconds = StartToFirstSwap(bundle);
        if (seconds < 0) {
            state.SkipWithError("the game ended before its first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartupToFirstFrame<false>)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToFirstFrame<true>)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        // Decoding on the workers leaves the first frame about as soon as already decoded pages would.
        {"BM_StartupToFirstFrame<false>", "BM_StartupToFirstFrame<true>", 1.10},
        {"BM_StartupToFirstFrame<false>", "200ms", 1.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
