// CallBuiltinByIndex: compiled code's road to a builtin, a script or an error by function index.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/rvalue.h"
#include "script/builtin_table.h"

// Argument lists up to this long take the road inlined into the caller.
constexpr int CALL_SHORT_ARGS = 8;

// The road's rarer turns: scripts and invalid indices, long argument lists, and a result slot holding
// something to release, which may also be an argument (x = f(x)).
RValue& CallBuiltinByIndex_Other(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index,
                                 RValue** args);

// Restores the current-builtin pointer on every exit, so a caught error cannot leave it on the inner row.
struct CurrentBuiltinScope {
    const BuiltinFunctionRecord* saved;
    explicit CurrentBuiltinScope(const BuiltinFunctionRecord* record) : saved(g_CurrentBuiltin)
    {
        g_CurrentBuiltin = record;
    }
    ~CurrentBuiltinScope() { g_CurrentBuiltin = saved; }
    CurrentBuiltinScope(const CurrentBuiltinScope&) = delete;
    CurrentBuiltinScope& operator=(const CurrentBuiltinScope&) = delete;
};

// Copies a value as its two 8-byte words. A caller has often just stored the number of an argument:
// an 8-byte load takes it straight from that store, where one 16-byte load spanning it would wait for
// the store to reach the cache.
[[gnu::always_inline]] inline void CallBuiltinByIndex_CopyValue(RValue* to, const RValue* from)
{
    uint64_t tag;
    std::memcpy(&tag, &from->flags, sizeof tag);
    to->v64 = from->v64;
    std::memcpy(&to->flags, &tag, sizeof tag);
}

// Whether the caller's values lie one after another, the list's own array, with the result outside it:
// the builtin can then read them where they are. A result inside would be preset to undefined before the
// builtin reads it (x = f(x)).
[[gnu::always_inline]] inline bool CallBuiltinByIndex_Contiguous(const RValue& result, int argc, RValue** args)
{
    uintptr_t first = reinterpret_cast<uintptr_t>(args[0]);
    bool together = true;
    switch (argc) {
    case 8: together &= reinterpret_cast<uintptr_t>(args[7]) == first + 7 * sizeof(RValue); [[fallthrough]];
    case 7: together &= reinterpret_cast<uintptr_t>(args[6]) == first + 6 * sizeof(RValue); [[fallthrough]];
    case 6: together &= reinterpret_cast<uintptr_t>(args[5]) == first + 5 * sizeof(RValue); [[fallthrough]];
    case 5: together &= reinterpret_cast<uintptr_t>(args[4]) == first + 4 * sizeof(RValue); [[fallthrough]];
    case 4: together &= reinterpret_cast<uintptr_t>(args[3]) == first + 3 * sizeof(RValue); [[fallthrough]];
    case 3: together &= reinterpret_cast<uintptr_t>(args[2]) == first + 2 * sizeof(RValue); [[fallthrough]];
    case 2: together &= reinterpret_cast<uintptr_t>(args[1]) == first + sizeof(RValue); [[fallthrough]];
    default: break;
    }
    uintptr_t resultOffset = reinterpret_cast<uintptr_t>(&result) - first;
    return together & (resultOffset >= static_cast<uintptr_t>(argc) * sizeof(RValue));
}

// args: argc pointers to the caller's values, which keep their counts. result is released first.
// A builtin row or a script id (100000 + n) is called; any other index raises an error.
// The common case, a builtin row with a short list into a result with nothing to release, runs in
// the caller's frame: one call, the builtin's own (a row's hand-on entry gets the caller's pointers).
// Forced inline: left to itself the compiler keeps one out-of-line copy per unit, and every call pays
// a second call and its argument shuffle.
[[gnu::always_inline]] inline RValue& CallBuiltinByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index,
                                  RValue** args)
{
    if (argc > CALL_SHORT_ARGS || RValue_KindHasRelease(result.kind) ||
        static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_BuiltinFunctions.count))
        return CallBuiltinByIndex_Other(self, other, result, argc, index, args);
    const BuiltinFunctionRecord* row = &g_BuiltinFunctions.rows[index];
    if (row->handsOnArguments && row->handOn) {
        CurrentBuiltinScope scope(row);
        row->handOn(result, self, other, argc, args);
        return result;
    }
    // A list already laid out as the builtin reads it is handed over as it is, unless the row passes it
    // on to game code that may write it. Otherwise a shallow copy: the callee sees the caller's values
    // and must not release them. Straight-line copies entered at the list's length: no loop counter,
    // and a call site whose count is a constant keeps only its own copies.
    RValue values[CALL_SHORT_ARGS];
    RValue* list = values;
    if (argc > 0 && !row->handsOnArguments && CallBuiltinByIndex_Contiguous(result, argc, args)) {
        list = args[0];
    } else {
        switch (argc) {
        case 8: CallBuiltinByIndex_CopyValue(&values[7], args[7]); [[fallthrough]];
        case 7: CallBuiltinByIndex_CopyValue(&values[6], args[6]); [[fallthrough]];
        case 6: CallBuiltinByIndex_CopyValue(&values[5], args[5]); [[fallthrough]];
        case 5: CallBuiltinByIndex_CopyValue(&values[4], args[4]); [[fallthrough]];
        case 4: CallBuiltinByIndex_CopyValue(&values[3], args[3]); [[fallthrough]];
        case 3: CallBuiltinByIndex_CopyValue(&values[2], args[2]); [[fallthrough]];
        case 2: CallBuiltinByIndex_CopyValue(&values[1], args[1]); [[fallthrough]];
        case 1: CallBuiltinByIndex_CopyValue(&values[0], args[0]); [[fallthrough]];
        default: break;
        }
    }
    static_assert(CALL_SHORT_ARGS == 8, "one case per short length");
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    CurrentBuiltinScope scope(row);
    row->function(result, self, other, argc, list);
    return result;
}
