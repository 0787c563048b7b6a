// Reading options.ini texts of 4,000 and 40,000 entries: ten times the entries should take about ten
// times as long, the reading time growing linearly with the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/memory_manager.h"
#include "data/ini_file.h"
#include "ratio_reporter.h"

namespace {

// Sections of 50 keys each, lines like a packager writes them.
std::string IniText(int64_t entries)
{
    std::string text = "; options\n";
    char line[96];
    for (int64_t i = 0; i < entries; ++i) {
        if (i % 50 == 0) {
            std::snprintf(line, sizeof line, "\n[Section%lld]\n", static_cast<long long>(i / 50));
            text += line;
        }
        std::snprintf(line, sizeof line, "Key%lld = value number %lld\n", static_cast<long long>(i),
                      static_cast<long long>(i * 7));
        text += line;
    }
    return text;
}

int64_t CountKeys(const IniFile* ini)
{
    int64_t n = 0;
    for (const IniSection* s = ini->m_sections; s; s = s->next)
        for (const IniKey* k = s->keys; k; k = k->next)
            n++;
    return n;
}

void BM_IniOpen(benchmark::State& state)
{
    const std::string text = IniText(state.range(0));
    for (auto _ : state) {
        IniFile* ini = IniFile_New();
        ini->OpenFromString(text.data(), static_cast<int64_t>(text.size()));
        benchmark::DoNotOptimize(ini->m_sections);
        state.PauseTiming();
        if (CountKeys(ini) != state.range(0))
            state.SkipWithError("entries lost");
        IniFile_Delete(ini);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_IniOpen)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    const RatioTarget targets[] = {
        {"BM_IniOpen/40000", "BM_IniOpen/4000", 12.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
