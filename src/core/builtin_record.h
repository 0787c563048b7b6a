// The row of a builtin function, and the row being called, whose name argument errors print.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// Every builtin: reads argc contiguous values of args without releasing them, writes result.
using BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The same builtin taking compiled code's argument form, argc pointers to the caller's values: see handOn.
using BuiltinHandOnFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue** args);

// Room for every registered name whole: the longest, a console service's, has 65 characters, and a cut
// name could never be found by the game's function references.
constexpr int BUILTIN_NAME_SIZE = 80;

struct BuiltinFunctionRecord {
    char name[BUILTIN_NAME_SIZE];
    BuiltinFunction function;
    int32_t argCount; // -1: any number
    // The builtin hands its argument values on to game code, which may write them, or releases one:
    // such a row is always called with copies, so the caller's values stay as they were.
    bool handsOnArguments;
    // For such a row, null or an entry that takes the caller's pointers and copies only what it hands on,
    // once: the call path then copies nothing. It gets a result holding nothing to release, which may
    // be one of the arguments, and at most CALL_SHORT_ARGS of them.
    BuiltinHandOnFunction handOn;
};

// The row of the builtin being called, or null; set by the builtin call path.
extern const BuiltinFunctionRecord* g_CurrentBuiltin;
