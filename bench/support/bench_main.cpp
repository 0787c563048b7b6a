// The main of benchmark programs that declare no ratio targets: one run of each benchmark, quietly.
#include "ratio_reporter.h"

int main(int argc, char** argv)
{
    return Bench_Main(argc, argv, nullptr, 0);
}
