// Native extension libraries: the native function table, library lookup and the callbacks a library gets.
#include "extension/extension_native.h"

#include <cstdio>
#include <cstring>

#include <dlfcn.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "extension/extension_native_call.h"
#include "extension/extension_setup.h"
#include "os/load_save.h"

// Turns a library name and a symbol into an index into one shared table, and later calls by that
// index. A definition tries file names until one opens, finds the symbol, then adds a record or
// reuses the one with the same path and symbol. Records of one path share a single open handle,
// which the loading, failure and freeing steps all rely on. Freeing a library clears the handles
// but keeps the records, so indexes stay valid and a later definition can revive them. Calls go
// through the record's stored signature.
NativeFunctionTable g_NativeFunctions;

constexpr int32_t NATIVE_TABLE_GROWTH = 5;
constexpr const char* REGISTER_CALLBACKS = "RegisterCallbacks";

// Tried in order, each with the name cut before its last ".", when the name itself does not open.
static const char* const s_libraryPatterns[] = {
    "%s.so",
    "lib%s.so",
    "%s_linux.so",
    "lib%s_linux.so",
    "%s_arm.so",
    "lib%s_arm.so",
    "lib%s_linux_arm.so",
    "%s_armeabi-v7a.so",
    "lib%s_armeabi-v7a.so",
    "lib%s_linux_armeabi-v7a.so",
};

// The save area is never looked at: anything the player runs can write there.
static bool Native_ResolvePath(const char* name, char* path)
{
    path[0] = '\0';
    if (LoadSave_BundleFileExists(name))
        return LoadSave_ResolveBundlePath(path, NATIVE_PATH_SIZE, name) == 0;
    size_t length = std::strlen(name);
    // The terminator needs a byte too, so with a 1024-byte buffer 1023 characters fit and 1024 are
    // refused.
    if (length >= size_t(NATIVE_PATH_SIZE))
        return false;
    std::memcpy(path, name, length + 1);
    return true;
}

// The handle held by the last record of that path that still has one.
static void* Native_HeldHandle(const char* path)
{
    for (int32_t i = g_NativeFunctions.count - 1; i >= 0; i--) {
        NativeFunctionRecord* record = g_NativeFunctions.records[i];
        if (record->handle && std::strcmp(record->path, path) == 0)
            return record->handle;
    }
    return nullptr;
}

void* Extension_LoadLibrary(const char* name, char* path)
{
    if (!name || !Native_ResolvePath(name, path))
        return nullptr;
    // Reusing the held handle keeps one dlopen reference per path, which is why freeing a path
    // needs just one dlclose.
    if (void* held = Native_HeldHandle(path))
        return held;
    void* handle = dlopen(path, RTLD_LAZY);
    if (!handle) {
        // dlerror clears its message when read, so the text is fetched once and kept; it may also
        // be null.
        const char* error = dlerror();
        g_pLogConsole->Output("error trying to load %s - %s\n", path, error ? error : "");
    }
    return handle;
}

// The plain name plus the ten patterns makes 11 candidates, numbered 0 to 10, so candidate i uses
// pattern i - 1.
constexpr int NATIVE_CANDIDATE_COUNT = 1 + int(sizeof s_libraryPatterns / sizeof s_libraryPatterns[0]);

// Candidate i of a library name: 0 the name itself, then each pattern over the name cut before its last
// "." (directory part included). 1 with the candidate in out; 0 when there is no such candidate; -1 when
// it does not fit the path buffer.
static int Native_Candidate(const char* name, int i, char* out)
{
    if (i == 0) {
        size_t length = std::strlen(name);
        if (length >= size_t(NATIVE_PATH_SIZE))
            return -1;
        std::memcpy(out, name, length + 1);
        return 1;
    }
    // For "foo.dll" the base is "foo" and candidate 2 becomes "libfoo.so". A name without a dot
    // has candidate 0 alone.
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return 0;
    // The copy into base has no length check of its own. Callers must start at candidate 0 and
    // stop when it gives -1, which rules out names longer than the buffer.
    char base[NATIVE_PATH_SIZE];
    size_t length = size_t(dot - name);
    std::memcpy(base, name, length);
    base[length] = '\0';
    int written = std::snprintf(out, NATIVE_PATH_SIZE, s_libraryPatterns[i - 1], base);
    // snprintf returns the length it wanted to write, so 1024 or more means the text was cut and
    // the candidate is refused.
    return written >= 0 && written < NATIVE_PATH_SIZE ? 1 : -1;
}

// The first candidate that opens: 1 with its handle and resolved path; 0 when none did; -1 when a
// candidate does not fit the path buffer.
static int Native_OpenLibrary(const char* library, char* path, void** handle)
{
    for (int i = 0; i < NATIVE_CANDIDATE_COUNT; i++) {
        char candidate[NATIVE_PATH_SIZE];
        int made = Native_Candidate(library, i, candidate);
        // A candidate that is too long ends the search just as running out does; later patterns
        // are not tried.
        if (made <= 0)
            return made;
        *handle = Extension_LoadLibrary(candidate, path);
        if (*handle)
            return 1;
    }
    return 0;
}

static int32_t Native_FindRecord(const char* path, const char* symbol)
{
    for (int32_t i = g_NativeFunctions.count - 1; i >= 0; i--) {
        NativeFunctionRecord* record = g_NativeFunctions.records[i];
        if (std::strcmp(record->path, path) == 0 && std::strcmp(record->name, symbol) == 0)
            return i;
    }
    return -1;
}

// Fills in just the path, handle, name and address; Extension_DefineNative must set the signature
// fields before the record can be called. Both strings are copies owned by the record.
static int32_t Native_AddRecord(const char* path, void* handle, const char* symbol, void* address)
{
    NativeFunctionTable& table = g_NativeFunctions;
    // The table starts empty and grows by five slots: the first record makes room for 5, the sixth
    // for 10. Records are allocated one by one, so their addresses survive the move.
    if (table.count == table.capacity) {
        int32_t capacity = table.capacity + NATIVE_TABLE_GROWTH;
        table.records = static_cast<NativeFunctionRecord**>(MemoryManager::ReAlloc(
            table.records, sizeof(NativeFunctionRecord*) * size_t(capacity), __FILE__, __LINE__, true));
        table.capacity = capacity;
    }
    auto* record = static_cast<NativeFunctionRecord*>(
        MemoryManager::Alloc(sizeof(NativeFunctionRecord), __FILE__, __LINE__, true));
    record->path = ZyStrDup(path);
    record->handle = handle;
    record->name = ZyStrDup(symbol);
    record->symbol = address;
    table.records[table.count] = record;
    return table.count++;
}

// The four callbacks, as plain addresses, in the order a library receives them.
using RegisterCallbacksFunction = void (*)(void*, void*, void*, void*);

// The symbol is called with four pointers, whatever signature the definition declared for it.
static void Native_RegisterCallbacks(void* symbol)
{
    using CreateMap = int32_t (*)(int, ...);
    auto registerCallbacks = reinterpret_cast<RegisterCallbacksFunction>(symbol);
    registerCallbacks(reinterpret_cast<void*>(&Async_PostEventWithMap),
                      reinterpret_cast<void*>(static_cast<CreateMap>(&CreateDsMap)),
                      reinterpret_cast<void*>(&DsMap_AddRealLocked), reinterpret_cast<void*>(&DsMap_AddStringLocked));
}

int32_t Extension_DefineNative(const char* library, const char* symbol, int32_t callForm, int32_t argCount,
                               const int32_t* argIsString, bool resultIsString)
{
    if (argCount < 0 || argCount > NATIVE_MAX_ARGUMENTS || !library || !symbol)
        return -1;
    // Calls with more than four arguments pass only the doubles, so a text there could not reach
    // the function.
    if (argCount > NATIVE_MAX_MIXED_ARGUMENTS)
        for (int32_t i = 0; i < argCount; i++)
            if (argIsString[i])
                return -1;
    char path[NATIVE_PATH_SIZE];
    void* handle = nullptr;
    if (Native_OpenLibrary(library, path, &handle) != 1)
        return -1;
    int32_t index = Native_FindRecord(path, symbol);
    if (index >= 0) {
        // A record whose library was freed takes the library opened now and finds its symbol again.
        NativeFunctionRecord* record = g_NativeFunctions.records[index];
        if (!record->handle) {
            void* address = dlsym(handle, symbol);
            if (!address) {
                // The handle may be the one other records of this path still use, and closing it
                // would unload their code. It is closed only when no record holds it.
                if (!Native_HeldHandle(path))
                    dlclose(handle);
                return -1;
            }
            record->handle = handle;
            record->symbol = address;
        }
    } else {
        void* address = dlsym(handle, symbol);
        if (!address) {
            // Nothing else holds a library opened for this definition alone.
            if (!Native_HeldHandle(path))
                dlclose(handle);
            return -1;
        }
        index = Native_AddRecord(path, handle, symbol, address);
    }
    // A repeated definition of the same path and symbol arrives here with its old index, so the
    // newest signature replaces the earlier one for every user of that index.
    NativeFunctionRecord* record = g_NativeFunctions.records[index];
    record->callForm = callForm;
    record->argCount = argCount;
    // All 16 flags are rewritten so none is left from an earlier, longer signature; argIsString is
    // read only below argCount.
    for (int32_t i = 0; i < NATIVE_MAX_ARGUMENTS; i++)
        record->argIsString[i] = i < argCount && argIsString[i] ? 1 : 0;
    record->resultIsString = resultIsString ? 1 : 0;
    // This runs on every successful definition, so defining such a symbol again calls it again.
    if (std::strstr(record->name, REGISTER_CALLBACKS))
        Native_RegisterCallbacks(record->symbol);
    return index;
}

void Extension_CallNative(int32_t index, int argc, const RValue* args, RValue* result)
{
    // The result becomes the real 0 before any check. The early returns depend on this, and so
    // does a double result, for which NativeCall_Invoke writes only the number and not the kind.
    RValue_Release(result);
    result->real = 0;
    result->flags = 0;
    result->kind = VALUE_REAL;
    if (index < 0 || index >= g_NativeFunctions.count)
        return;
    const NativeFunctionRecord* record = g_NativeFunctions.records[index];
    // The invoke step reads record->argCount values from args without seeing argc, so the counts
    // must match. A record without a handle still has its old symbol address, which must not be
    // called.
    if (argc != record->argCount || !record->handle)
        return;
    NativeCall_Invoke(record, args, result);
}

void Extension_FreeLibrary(const char* path)
{
    if (!path)
        return;
    bool closed = false;
    for (int32_t i = 0; i < g_NativeFunctions.count; i++) {
        NativeFunctionRecord* record = g_NativeFunctions.records[i];
        if (!record->handle || std::strcmp(record->path, path) != 0)
            continue;
        // Every record of the path shares one reference, so the first match closes it and the rest
        // only drop their handle.
        if (!closed)
            dlclose(record->handle);
        closed = true;
        record->handle = nullptr;
    }
}

static bool Native_HasRecordOf(const char* path)
{
    for (int32_t i = 0; i < g_NativeFunctions.count; i++)
        if (std::strcmp(g_NativeFunctions.records[i]->path, path) == 0)
            return true;
    return false;
}

// Walks the candidates in the order a definition does, but opens nothing: the first path with a
// record decides. If that library was already freed, the search still stops there and nothing
// happens.
void Extension_FreeLibraryNamed(const char* name)
{
    if (!name)
        return;
    for (int i = 0; i < NATIVE_CANDIDATE_COUNT; i++) {
        char candidate[NATIVE_PATH_SIZE], path[NATIVE_PATH_SIZE];
        if (Native_Candidate(name, i, candidate) <= 0 || !Native_ResolvePath(candidate, path))
            return;
        if (Native_HasRecordOf(path)) {
            Extension_FreeLibrary(path);
            return;
        }
    }
}

int32_t Extension_FreeAllLibraries()
{
    for (int32_t i = 0; i < g_NativeFunctions.count; i++) {
        NativeFunctionRecord* record = g_NativeFunctions.records[i];
        // Freeing one path clears the handle in all its records, so later records of that path are
        // skipped here.
        if (record->handle)
            Extension_FreeLibrary(record->path);
    }
    // The count includes records whose library was already freed, not just those closed now.
    return g_NativeFunctions.count;
}

// Closes no library, so Extension_FreeAllLibraries has to run first if any are still held; the
// handles are lost here. Indexes given out earlier are no longer bound afterwards.
void Extension_FreeNativeTable()
{
    for (int32_t i = 0; i < g_NativeFunctions.count; i++) {
        NativeFunctionRecord* record = g_NativeFunctions.records[i];
        MemoryManager::Free(record->path);
        MemoryManager::Free(record->name);
        MemoryManager::Free(record);
    }
    MemoryManager::Free(g_NativeFunctions.records);
    // Zeroing the count, capacity and pointer lets a later definition start a new table from
    // nothing.
    g_NativeFunctions = NativeFunctionTable{};
}
