// The row of a builtin function, the row being called, and the typed getters of its arguments.
#pragma once
#include <cstdint>

// The row of a builtin function, and the row being called, whose name argument errors print.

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

// Typed argument getters of builtins: each converts args[index] or raises a type error naming the builtin.

double ZyGetReal(const RValue* args, int index);
float ZyGetFloat(const RValue* args, int index);
int32_t ZyGetInt32(const RValue* args, int index);
uint32_t ZyGetUint32(const RValue* args, int index);
int64_t ZyGetInt64(const RValue* args, int index);
bool ZyGetBool(const RValue* args, int index);
int64_t ZyGetPtrOrInt(const RValue* args, int index);
void* ZyGetPtr(const RValue* args, int index);
// Texts made for non-string arguments live in the scratch area until its next reset.
const char* ZyGetString(const RValue* args, int index);
