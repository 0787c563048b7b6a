// Calls a builtin of the game family as compiled code does, with a result preset to undefined so
// that a builtin that sets no result can be told apart.
#pragma once
#include <initializer_list>
#include <vector>

#include "core/builtin_record.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

inline RValue Game_Call(BuiltinFunction f, CInstance* self, std::initializer_list<double> numbers, CInstance* other = nullptr)
{
    std::vector<RValue> args;
    for (double n : numbers)
        args.push_back(V_Real(n));
    return Builtin_CallFunctionWith(self, other, f, std::move(args));
}

// The real result of the call; undefined gives NaN.
inline double Game_Real(BuiltinFunction f, CInstance* self, std::initializer_list<double> numbers, CInstance* other = nullptr)
{
    RValue r = Game_Call(f, self, numbers, other);
    return r.kind == VALUE_REAL ? r.real : __builtin_nan("");
}
