// Ratio targets measured in alternating repetitions, reported one line each.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>

// `name` and `base` are benchmark names as the table prints them, arguments included and without the
// "/real_time" or "/iterations:n" suffixes ("BM_Pair<SystemHeap>/64"). A base may instead be a fixed
// time such as "100us" (units ns, us, ms, s), for a target set against a budget.
struct RatioTarget {
    const char* name;
    const char* base;
    double target;  // met when the median ratio is at most this
};

// Runs the benchmarks the command line selects once for the table, then measures each target and
// prints one line per target. Returns the process exit status.
//
// Each target is measured VANTREL_BENCH_REPETITIONS times (default 5): the measured case and its
// baseline run back to back in every repetition, so a change in machine load hits both. The median,
// lowest and highest ratio of the repetitions are reported. CPU time of the running thread is
// compared unless either side asks for real or manual time, or runs on several threads; such
// targets get twice the repetitions, wall time being the noisier clock. While a
// benchmark runs, standard output goes nowhere, so the runtime's log lines cannot reach the tables.
// With VANTREL_BENCH_RESULTS naming a file, each target's figures are appended to it as a
// tab-separated line (program, ratio, measured, baseline, median, low, high, target, met, clock).
int Bench_Main(int argc, char** argv, const RatioTarget* targets, size_t count);

// The measuring half of Bench_Main, for mains that ran the benchmarks themselves.
void Bench_ReportRatios(const RatioTarget* targets, size_t count);

// The console options of Google Benchmark's own table: colour only on a terminal.
benchmark::ConsoleReporter::OutputOptions Bench_ConsoleOptions();
