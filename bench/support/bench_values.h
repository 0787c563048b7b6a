// Script values the benchmarks build their arguments and stores from.
#pragma once
#include "core/rvalue.h"

inline RValue Bench_Number(double d)
{
    RValue v;
    v.real = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}
