// Native extension libraries: opening them, binding their functions by symbol, calling a bound function
// with its exact signature, and the callbacks a library receives to post asynchronous events.
#pragma once
#include <cstdint>

struct RValue;

constexpr int32_t NATIVE_MAX_ARGUMENTS = 16;
// Above this many arguments every argument must be a real.
constexpr int32_t NATIVE_MAX_MIXED_ARGUMENTS = 4;
constexpr int NATIVE_PATH_SIZE = 1024;

// One bound function; records are never removed, so a native index stays valid for the process.
struct NativeFunctionRecord {
    char* path;      // resolved path of the library file
    void* handle;    // none after the library was freed
    char* name;      // the symbol name
    void* symbol;
    int32_t callForm;
    int32_t argCount;
    int32_t argIsString[NATIVE_MAX_ARGUMENTS];
    int32_t resultIsString;
};

struct NativeFunctionTable {
    int32_t count;
    int32_t capacity;
    NativeFunctionRecord** records;
};

extern NativeFunctionTable g_NativeFunctions;

// Resolves the name (the bundle's file, else the name as given; never the save area) into path
// (NATIVE_PATH_SIZE bytes) and gives the library's handle: one already held by a record of that path,
// else a fresh dlopen. A failed open prints "error trying to load %s - %s\n"; null then, and for a name
// that does not fit the buffer.
void* Extension_LoadLibrary(const char* name, char* path);
// Binds symbol of the library (or of the first library-name pattern that opens) and gives its native
// index, or -1: more than 16 arguments, a string among more than 4, no library, no symbol, or a path
// that does not fit. A name containing "RegisterCallbacks" is called with the four callbacks.
int32_t Extension_DefineNative(const char* library, const char* symbol, int32_t callForm, int32_t argCount,
                               const int32_t* argIsString, bool resultIsString);
// Calls the function with argc contiguous arguments; result is always written (the real 0 when nothing
// is called: unbound, a wrong count, a freed library, or "-ext").
void Extension_CallNative(int32_t index, int argc, const RValue* args, RValue* result);
// Closes the library of that resolved path; its records keep no handle.
void Extension_FreeLibrary(const char* path);
// Extension_FreeLibrary of the library a definition from `name` would have opened (the name or its
// first pattern that has records).
void Extension_FreeLibraryNamed(const char* name);
// Frees every library still held; returns the record count.
int32_t Extension_FreeAllLibraries();
