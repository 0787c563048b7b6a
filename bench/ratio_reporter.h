// A console reporter that keeps each benchmark's time per iteration, for printing ratios.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // With --benchmark_repetitions the median of the repetitions is kept, not the last one.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    times[name] = run.GetAdjustedRealTime();
                    medians[name] = true;
                }
            } else if (!medians[name]) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
};

struct RatioTarget {
    const char* name;
    const char* base;
    double target;
};

// Prints each benchmark's time over its baseline's, against the target ratio.
inline void RatioReporter_Print(RatioReporter& reporter, const RatioTarget* targets, size_t count)
{
    std::printf("\nratios:\n");
    for (size_t i = 0; i < count; i++) {
        const RatioTarget& t = targets[i];
        double base = reporter.times[t.base];
        if (base <= 0 || reporter.times[t.name] <= 0)
            continue;
        double ratio = reporter.times[t.name] / base;
        std::printf("  %-24s / %-18s %5.2fx (target %.1fx) %s\n", t.name, t.base, ratio, t.target,
                    ratio <= t.target ? "met" : "missed");
    }
}
