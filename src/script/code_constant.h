// Named constants: one table of (name, value) pairs served to name lookups; later definitions win.
#pragma once
#include <cstdint>

struct RValue;

struct ConstantTable {
    char** names;
    RValue* values;
    int32_t count;
    int32_t capacity; // both arrays' room, grown by half again so start-up's many definitions stay linear
};

extern ConstantTable g_Constants;

void Code_Constant_Define(const char* name, const RValue* value);
void Code_Constant_DefineReal(const char* name, double value);
// Trims bytes below '!' from both ends; a valid name is defined with the real 0. Otherwise the message
// "Constant name %s  is not valid." is shown and the result is false.
bool Code_Constant_DefineFromText(const char* text);
// Defines every constant name of the options chunk in order; false at the first invalid one.
bool Code_Constant_Prepare();
// Case-insensitive, from the last entry back; null when none matches.
const RValue* Code_Constant_FindNoCase(const char* name);
// Exact name, from the last entry back; null when none matches.
const RValue* Code_Constant_Find(const char* name);
// Defines the builtin rows that the newer-format flag and the external-call switch leave in.
void Code_Constant_RegisterBuiltins();
void Code_Constant_Free();
