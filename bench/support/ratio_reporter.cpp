// Measuring ratio targets in alternating repetitions, with the runtime's output silenced meanwhile.
#include "ratio_reporter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr int DEFAULT_REPETITIONS = 5;
// Shorter than the library's default: the repetitions, not one long run, are what steady a ratio.
constexpr const char* DEFAULT_MIN_TIME = "--benchmark_min_time=0.2";

// Runs of one call of the library, kept instead of printed.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& reported) override
    {
        for (const Run& run : reported)
            if (run.run_type == Run::RT_Iteration)
                runs.push_back(run);
    }
    std::vector<Run> runs;
};

// One measurement: seconds per iteration on both clocks.
struct Sample {
    double cpu = 0;
    double real = 0;
    bool wantsReal = false;  // the benchmark asked for real or manual time, or runs on several threads
    bool manual = false;     // its "real" seconds are the ones it timed itself (UseManualTime)
    bool ok = false;
    std::string error;
};

struct Measured {
    std::vector<double> measured;
    std::vector<double> base;
    std::vector<double> ratios;
    bool real = false;
    bool manual = false;
    std::string error;
};

// The clock a ratio was taken on, as printed and written: a benchmark that times itself names its own
// clock in its file (the frame benchmarks time the main thread's CPU).
const char* Measured_Clock(const Measured& m)
{
    return m.manual ? "manual" : m.real ? "real" : "cpu";
}

// Standard output (the runtime's consoles print there) goes to /dev/null while benchmarks run.
struct QuietOutput {
    int saved = -1;
    QuietOutput()
    {
        std::fflush(stdout);
        std::cout.flush();
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        saved = null >= 0 ? dup(STDOUT_FILENO) : -1;
        if (saved >= 0)
            dup2(null, STDOUT_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        std::cout.flush();
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
};

std::string ShortName(const benchmark::BenchmarkReporter::Run& run)
{
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
}

// An exact-name filter: the name's own characters literal, then any of the library's suffixes.
// '<' and '>' stay bare, since GNU regex reads "\<" as a word boundary.
std::string ExactFilter(const std::string& name)
{
    std::string filter = "^";
    for (char c : name) {
        if (std::strchr("\\^$.|?*+()[]{}", c))
            filter += '\\';
        filter += c;
    }
    return filter + "(/(iterations|repeats|min_time|min_warmup_time|real_time|manual_time|process_time|threads)[^/]*)*$";
}

Sample Sample_From(const std::vector<benchmark::BenchmarkReporter::Run>& runs)
{
    Sample s;
    double iterations = 0;
    for (const auto& run : runs) {
        if (run.error_occurred) {
            s.error = run.error_message;
            return s;
        }
        s.cpu += run.cpu_accumulated_time;
        s.real += run.real_accumulated_time;
        iterations += double(run.iterations);
        s.wantsReal = s.wantsReal || !run.run_name.time_type.empty() || run.threads > 1;
        s.manual = s.manual || run.run_name.time_type == "manual_time";
    }
    if (iterations <= 0) {
        s.error = "no iterations";
        return s;
    }
    s.cpu /= iterations;
    s.real /= iterations;
    s.ok = true;
    return s;
}

Sample Bench_Measure(const std::string& name)
{
    CollectingReporter collect;
    {
        QuietOutput quiet;
        benchmark::RunSpecifiedBenchmarks(&collect, ExactFilter(name));
    }
    if (collect.runs.empty()) {
        Sample s;
        s.error = "no benchmark named " + name;
        return s;
    }
    return Sample_From(collect.runs);
}

// "100us" and the like; negative when the text is not a time.
double FixedSeconds(const char* text)
{
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    if (end == text || errno || !(value > 0))
        return -1;
    static const struct {
        const char* unit;
        double scale;
    } units[] = {{"ns", 1e-9}, {"us", 1e-6}, {"ms", 1e-3}, {"s", 1}};
    for (const auto& u : units)
        if (std::strcmp(end, u.unit) == 0)
            return value * u.scale;
    return -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string FormatTime(double seconds)
{
    static const struct {
        double scale;
        const char* unit;
    } units[] = {{1, "s"}, {1e-3, "ms"}, {1e-6, "us"}, {1e-9, "ns"}};
    char text[32];
    for (const auto& u : units) {
        if (seconds >= u.scale || u.scale == 1e-9) {
            double v = seconds / u.scale;
            std::snprintf(text, sizeof text, v < 10 ? "%.2f %s" : v < 100 ? "%.1f %s" : "%.0f %s", v, u.unit);
            return text;
        }
    }
    return "?";
}

int Repetitions()
{
    const char* text = std::getenv("VANTREL_BENCH_REPETITIONS");
    int n = text ? std::atoi(text) : DEFAULT_REPETITIONS;
    return n > 0 ? n : DEFAULT_REPETITIONS;
}

const char* ProgramName()
{
    return program_invocation_short_name;
}

void WriteResult(const RatioTarget& t, const Measured& m, double median, double low, double high)
{
    const char* path = std::getenv("VANTREL_BENCH_RESULTS");
    if (!path || !*path)
        return;
    FILE* file = std::fopen(path, "a");
    if (!file)
        return;
    std::fprintf(file, "%s\t%s / %s\t%.6g\t%.6g\t%.4f\t%.4f\t%.4f\t%g\t%d\t%s\n", ProgramName(), t.name, t.base,
                 Median(m.measured), Median(m.base), median, low, high, t.target, median <= t.target ? 1 : 0,
                 Measured_Clock(m));
    std::fclose(file);
}

// Both sides of each target run back to back in every repetition; repetitions go round all targets,
// so each target's samples spread over the whole run. Targets on real time take twice as many, since
// other processes' load reaches wall time and not the thread's CPU time.
bool Bench_MeasureAll(const RatioTarget* targets, size_t count, const std::set<std::string>* present)
{
    int repetitions = Repetitions();
    std::vector<Measured> results(count);
    std::vector<bool> selected(count, true);
    bool ok = true;
    for (size_t i = 0; i < count; i++) {
        bool fixed = FixedSeconds(targets[i].base) > 0;
        if (present && (!present->count(targets[i].name) || (!fixed && !present->count(targets[i].base))))
            selected[i] = false;
    }
    for (int r = 0; r < 2 * repetitions; r++) {
        for (size_t i = 0; i < count; i++) {
            Measured& m = results[i];
            if (!selected[i] || !m.error.empty() || (r >= repetitions && !m.real))
                continue;
            Sample a = Bench_Measure(targets[i].name);
            double fixed = FixedSeconds(targets[i].base);
            Sample b;
            if (fixed > 0) {
                b.cpu = b.real = fixed;
                b.ok = true;
            } else {
                b = Bench_Measure(targets[i].base);
            }
            if (!a.ok || !b.ok) {
                m.error = !a.ok ? a.error : b.error;
                continue;
            }
            // Both sides on one clock: real time when either needs it, for a fixed budget too.
            m.real = a.wantsReal || b.wantsReal || fixed > 0;
            m.manual = a.manual || b.manual;
            double ta = m.real ? a.real : a.cpu;
            double tb = m.real ? b.real : b.cpu;
            m.measured.push_back(ta);
            m.base.push_back(tb);
            m.ratios.push_back(tb > 0 ? ta / tb : INFINITY);
        }
    }
    if (std::find(selected.begin(), selected.end(), true) == selected.end())
        return ok;
    std::printf("\nratios of %s (median of %d alternating repetitions, %d on real or own time [lowest..highest]; "
                "cpu time unless marked real, or own for a benchmark's own clock):\n",
                ProgramName(), repetitions, 2 * repetitions);
    for (size_t i = 0; i < count; i++) {
        const RatioTarget& t = targets[i];
        const Measured& m = results[i];
        std::string name = std::string(t.name) + " / " + t.base;
        if (!selected[i])
            continue;
        if (!m.error.empty() || m.ratios.empty()) {
            std::printf("  %-56s ERROR: %s\n", name.c_str(), m.error.c_str());
            ok = false;
            continue;
        }
        double median = Median(m.ratios);
        double low = *std::min_element(m.ratios.begin(), m.ratios.end());
        double high = *std::max_element(m.ratios.begin(), m.ratios.end());
        std::printf("  %-56s %9s %9s %6.2fx [%.2f..%.2f]  target %gx  %s%s\n", name.c_str(),
                    FormatTime(Median(m.measured)).c_str(), FormatTime(Median(m.base)).c_str(), median, low, high,
                    t.target, median <= t.target ? "met" : "missed",
                    m.manual ? "  (own clock)" : m.real ? "  (real)" : "");
        WriteResult(t, m, median, low, high);
    }
    std::fflush(stdout);
    return ok;
}

bool HasFlag(int argc, char** argv, const char* flag)
{
    size_t n = std::strlen(flag);
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], flag, n) == 0)
            return true;
    return false;
}

void PrintRun(const benchmark::BenchmarkReporter::Run& run)
{
    Sample s = Sample_From({run});
    std::string name = ShortName(run);
    if (!s.ok) {
        std::printf("  %-56s ERROR: %s\n", name.c_str(), s.error.c_str());
        return;
    }
    std::printf("  %-56s %9s %s %12lld iterations", name.c_str(), FormatTime(s.wantsReal ? s.real : s.cpu).c_str(),
                s.manual ? "own " : s.wantsReal ? "real" : "cpu ", static_cast<long long>(run.iterations));
    for (const auto& [key, counter] : run.counters)
        std::printf("  %s=%.4g", key.c_str(), counter.value);
    std::printf("\n");
}

} // namespace

benchmark::ConsoleReporter::OutputOptions Bench_ConsoleOptions()
{
    return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}

void Bench_ReportRatios(const RatioTarget* targets, size_t count)
{
    Bench_MeasureAll(targets, count, nullptr);
}

int Bench_Main(int argc, char** argv, const RatioTarget* targets, size_t count)
{
    // Initialize takes the library's flags out of argv, so they are looked for first.
    bool filtered = HasFlag(argc, argv, "--benchmark_filter");
    bool listing = HasFlag(argc, argv, "--benchmark_list_tests");
    std::vector<char*> args(argv, argv + argc);
    if (!HasFlag(argc, argv, "--benchmark_min_time"))
        args.insert(args.begin() + 1, const_cast<char*>(DEFAULT_MIN_TIME));
    args.push_back(nullptr);
    int n = int(args.size()) - 1;
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    if (listing) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }

    CollectingReporter all;
    {
        QuietOutput quiet;
        benchmark::RunSpecifiedBenchmarks(&all);
    }
    std::printf("%s: one run of each benchmark:\n", ProgramName());
    std::set<std::string> present;
    bool ok = true;
    for (const auto& run : all.runs) {
        PrintRun(run);
        present.insert(ShortName(run));
        ok = ok && !run.error_occurred;
    }
    // A target naming no benchmark is a fault of the program unless a filter left it out.
    for (size_t i = 0; i < count && !filtered; i++) {
        const char* names[2] = {targets[i].name, targets[i].base};
        for (int k = 0; k < 2; k++) {
            if ((k == 1 && FixedSeconds(names[k]) > 0) || present.count(names[k]))
                continue;
            std::printf("  ERROR: the target %s / %s names no benchmark %s\n", targets[i].name, targets[i].base, names[k]);
            ok = false;
        }
    }
    if (count)
        ok = Bench_MeasureAll(targets, count, &present) && ok;
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
