// Extension packages: the "EXTN" chunk, the records it fills, the per-id tables and the init and final calls.
#include "extension/extension.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/numbers.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/stream.h"
#include "extension/extension_native.h"
#include "extension/extension_setup.h"
#include "format/game_reader.h"
#include "instance/instance.h"
#include "script/builtin_table.h"
#include "script/code_constant.h"
#include "script/runtime_error.h"
#include "script/script.h"

// Holds the extension packages and routes calls by function id to their native functions.
// Extension_Load fills the packages from the game file; Extension_Prepare then defines their
// constants and builds three arrays indexed by function id, which Extension_Call reads. Everything
// shares g_Extensions, which owns the packages, while its functions array only points into their
// records, so those records must not be resized or freed while the array is in use. Init and final
// functions should run after preparation, since an unbound native one is skipped. The
// LoadFromStream methods fill the same records from a stream instead.
ExtensionTables g_Extensions;

// Extension_Prepare destroys a package of this name before any of its functions is bound.
constexpr const char* EXTENSION_NEVER_BOUND = "OmbiGames";
// Put before an init or final name to look for a script of that name ahead of the package's own
// functions.
constexpr const char* EXTENSION_SCRIPT_PREFIX = "qsl_Script_";
// Returned when no package holds the id; it differs from the -1 that a fresh function record
// starts with.
constexpr int32_t EXTENSION_NO_ARG_COUNT = -100;
constexpr int32_t EXTENSION_CALL_FORM_KIND = 12;  // this kind calls with form 0, every other with form 1

// Null matches nothing, not even another null, so records without a name are never found by name.
static bool Extension_SameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// The old text is freed before the new one is copied, so the text must not be the slot's own. The
// Assign methods return early on themselves for this reason. A null text clears the slot.
static void Extension_SetText(char** slot, const char* text)
{
    MemoryManager::Free(*slot);
    *slot = text ? ZyStrDup(text) : nullptr;
}

// Records --------------------------------------------------------------------------------------------

static void ExtensionFunction_Init(CExtensionFunction* function)
{
    *function = CExtensionFunction{};
    // These defaults come after the reset above, which would otherwise overwrite them.
    function->argCount = -1;
    for (int32_t& kind : function->argKinds)
        kind = 2;
    function->returnKind = 2;
}

// The reset clears the freed pointers, so the record can be filled again, as LoadFromStream does.
static void ExtensionFunction_Destroy(CExtensionFunction* function)
{
    MemoryManager::Free(function->name);
    MemoryManager::Free(function->externalName);
    *function = CExtensionFunction{};
}

static void ExtensionConstant_Destroy(CExtensionConstant* constant)
{
    MemoryManager::Free(constant->name);
    MemoryManager::Free(constant->value);
    *constant = CExtensionConstant{};
}

static void ExtensionFile_Init(CExtensionFile* file)
{
    *file = CExtensionFile{};
}

static void ExtensionFile_Destroy(CExtensionFile* file)
{
    MemoryManager::Free(file->fileName);
    MemoryManager::Free(file->initName);
    MemoryManager::Free(file->finalName);
    // Clear frees these same three slots again, so they must be null before it runs.
    file->fileName = file->initName = file->finalName = nullptr;
    file->Clear();
}

// Resizes an owned array of records: entries past the new count destroyed, new ones made fresh.
template <typename T, typename InitFn, typename DestroyFn>
static void Extension_Resize(T** items, int32_t* capacity, int32_t* count, int32_t wanted, InitFn init,
                             DestroyFn destroy)
{
    // A negative count acts as zero. Any change of size may move the whole array, so pointers to
    // its records taken earlier are no longer valid afterwards.
    if (wanted < 0)
        wanted = 0;
    // Going from 5 to 3 destroys entries 3 and 4 here, before the reallocation drops the memory
    // that holds their text pointers.
    for (int32_t i = wanted; i < *count; i++)
        destroy(&(*items)[i]);
    if (wanted == 0) {
        MemoryManager::Free(*items);
        *items = nullptr;
    } else {
        *items = static_cast<T*>(MemoryManager::ReAlloc(*items, sizeof(T) * size_t(wanted), __FILE__, __LINE__));
    }
    // New entries must be initialised before use, because Extension_SetText frees whatever pointer
    // it finds in a slot. Going from 3 to 5 initialises entries 3 and 4.
    for (int32_t i = *count; i < wanted; i++)
        init(&(*items)[i]);
    *capacity = wanted;
    *count = wanted;
}

void CExtensionFile::SetFunctionCount(int32_t count)
{
    Extension_Resize(&functions, &functionCapacity, &functionCount, count, ExtensionFunction_Init,
                     ExtensionFunction_Destroy);
}

void CExtensionFile::SetConstantCount(int32_t count)
{
    Extension_Resize(&constants, &constantCapacity, &constantCount, count,
                     [](CExtensionConstant* c) { *c = CExtensionConstant{}; }, ExtensionConstant_Destroy);
}

// Leaves an empty file that can be filled again. The pointers are cleared after being freed
// because LoadFromStream goes on to free and refill the same slots.
void CExtensionFile::Clear()
{
    MemoryManager::Free(fileName);
    MemoryManager::Free(initName);
    MemoryManager::Free(finalName);
    fileName = initName = finalName = nullptr;
    kind = 0;
    SetFunctionCount(0);
    SetConstantCount(0);
}

// Returns the first match in stored order. The pointer goes into the file's array and lasts until
// that array is resized.
CExtensionFunction* CExtensionFile::FindFunction(const char* name)
{
    for (int32_t i = 0; i < functionCount; i++)
        if (Extension_SameName(functions[i].name, name))
            return &functions[i];
    return nullptr;
}

// When several functions share an id, the first in the file is returned.
CExtensionFunction* CExtensionFile::FindFunctionById(int32_t id)
{
    for (int32_t i = 0; i < functionCount; i++)
        if (functions[i].id == id)
            return &functions[i];
    return nullptr;
}

void CExtensionPackage::SetFileCount(int32_t count)
{
    Extension_Resize(&files, &fileCapacity, &fileCount, count, ExtensionFile_Init, ExtensionFile_Destroy);
}

// Files are searched in order, so a name found in an earlier file hides the same name in a later
// one.
CExtensionFunction* CExtensionPackage::FindFunction(const char* name)
{
    for (int32_t i = 0; i < fileCount; i++)
        if (CExtensionFunction* function = files[i].FindFunction(name))
            return function;
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t id)
{
    for (int32_t i = 0; i < fileCount; i++)
        if (CExtensionFunction* function = files[i].FindFunctionById(id))
            return function;
    return nullptr;
}

CExtensionPackage* Extension_NewPackage()
{
    // Zeroed memory takes the place of a constructor here: the text pointers start null and the
    // file count starts at 0, as the setters expect.
    auto* package = static_cast<CExtensionPackage*>(
        MemoryManager::Alloc(sizeof(CExtensionPackage), __FILE__, __LINE__, true));
    // Holds "temp", the longest 32-bit number with its sign (11 characters) and the terminator, 16
    // bytes in all.
    char name[16];
    std::snprintf(name, sizeof name, "temp%d", int(Random_Int(999)));
    package->name = ZyStrDup(name);
    return package;
}

void Extension_DestroyPackage(CExtensionPackage* package)
{
    // Null is accepted because the package array can have gaps, and Extension_Free passes each
    // slot on unchecked.
    if (!package)
        return;
    MemoryManager::Free(package->name);
    MemoryManager::Free(package->second);
    MemoryManager::Free(package->third);
    package->SetFileCount(0);
    MemoryManager::Free(package);
}

// The stream form ------------------------------------------------------------------------------------

static bool Extension_StreamVersion(CStream* stream)
{
    // The version word is consumed whether or not it matches, so a failed check still moves the
    // stream on by one integer.
    return Stream_ReadInteger(stream) == EXTENSION_STREAM_VERSION;
}

static void Extension_TakeText(char** slot, CStream* stream)
{
    MemoryManager::Free(*slot);
    *slot = Stream_ReadNewString(stream);
}

// A count read from the stream, refused when the records it promises (each at least its version word)
// cannot be in the bytes left.
static bool Extension_StreamCount(CStream* stream, int32_t* count)
{
    *count = Stream_ReadInteger(stream);
    // With 40 bytes left after the count, at most 10 records are accepted, which bounds the
    // allocation that follows. A negative count passes and is later treated as zero.
    return *count <= (stream->size - stream->position) / 4;
}

bool CExtensionConstant::LoadFromStream(CStream* stream)
{
    // The old texts go first, so a version mismatch leaves an empty constant and not the earlier
    // one.
    ExtensionConstant_Destroy(this);
    if (!Extension_StreamVersion(stream))
        return false;
    Extension_TakeText(&name, stream);
    Extension_TakeText(&value, stream);
    return true;
}

void CExtensionConstant::Assign(const CExtensionConstant* other)
{
    if (other == this)
        return;
    Extension_SetText(&name, other->name);
    Extension_SetText(&value, other->value);
}

bool CExtensionFunction::LoadFromStream(CStream* stream)
{
    // Destroying frees the texts but does not set the non-zero defaults, so the init call must
    // follow. A version mismatch then leaves a default record.
    ExtensionFunction_Destroy(this);
    ExtensionFunction_Init(this);
    if (!Extension_StreamVersion(stream))
        return false;
    Extension_TakeText(&name, stream);
    Extension_TakeText(&externalName, stream);
    kind = Stream_ReadInteger(stream);
    id = Stream_ReadInteger(stream);
    argCount = Stream_ReadInteger(stream);
    // Every kind slot is present in the stream whatever argCount says; the chunk form stores just
    // argCount entries.
    for (int32_t& argKind : argKinds)
        argKind = Stream_ReadInteger(stream);
    int32_t read = Stream_ReadInteger(stream);
    // Anything but 1 or 2 becomes 2, so a stored 0 or 7 reads as 2. The chunk reader keeps the
    // value as it stands.
    returnKind = read == 1 || read == 2 ? read : 2;
    return true;
}

// Texts are duplicated, but the package pointer is carried over as it is, so a copy names the
// source's package until Extension_Bind sets it again.
void CExtensionFunction::Assign(const CExtensionFunction* other)
{
    if (other == this)
        return;
    Extension_SetText(&name, other->name);
    Extension_SetText(&externalName, other->externalName);
    kind = other->kind;
    id = other->id;
    argCount = other->argCount;
    std::memcpy(argKinds, other->argKinds, sizeof argKinds);
    returnKind = other->returnKind;
    package = other->package;
}

// Fields are read in the order they are stored, so reordering these lines would misread the
// stream. On failure the file keeps what was read so far and can still be cleared or destroyed.
bool CExtensionFile::LoadFromStream(CStream* stream)
{
    Clear();
    if (!Extension_StreamVersion(stream))
        return false;
    Extension_TakeText(&fileName, stream);
    kind = Stream_ReadInteger(stream);
    Extension_TakeText(&initName, stream);
    Extension_TakeText(&finalName, stream);
    int32_t count;
    if (!Extension_StreamCount(stream, &count))
        return false;
    SetFunctionCount(count);
    // Unlike a constant below, a function of another version ends the read of the whole file.
    for (int32_t i = 0; i < functionCount; i++)
        if (!functions[i].LoadFromStream(stream))
            return false;
    if (!Extension_StreamCount(stream, &count))
        return false;
    SetConstantCount(count);
    // A constant of another version keeps its default record; the next one follows its version word.
    for (int32_t i = 0; i < constantCount; i++)
        constants[i].LoadFromStream(stream);
    return true;
}

// Makes a deep copy. Resizing first destroys surplus records and initialises new ones, so each
// Assign below works on a valid record.
void CExtensionFile::Assign(const CExtensionFile* other)
{
    if (other == this)
        return;
    Extension_SetText(&fileName, other->fileName);
    kind = other->kind;
    Extension_SetText(&initName, other->initName);
    Extension_SetText(&finalName, other->finalName);
    SetFunctionCount(other->functionCount);
    for (int32_t i = 0; i < functionCount; i++)
        functions[i].Assign(&other->functions[i]);
    SetConstantCount(other->constantCount);
    for (int32_t i = 0; i < constantCount; i++)
        constants[i].Assign(&other->constants[i]);
}

// Copies every file with its functions and constants, so the two packages share no text or array.
void CExtensionPackage::Assign(const CExtensionPackage* other)
{
    if (other == this)
        return;
    Extension_SetText(&second, other->second);
    Extension_SetText(&name, other->name);
    Extension_SetText(&third, other->third);
    SetFileCount(other->fileCount);
    for (int32_t i = 0; i < fileCount; i++)
        files[i].Assign(&other->files[i]);
}

// The chunk ------------------------------------------------------------------------------------------

// The text whose offset is stored at `at`; offset 0 gives none.
static bool Extension_ReadText(GameReader* r, int64_t at, const char** out)
{
    uint32_t offset;
    *out = nullptr;
    return GameReader_U32(r, at, &offset) && GameReader_Text(r, offset, out);
}

// A list of `count` 32-bit entries at `at` lies inside the file.
static bool Extension_ListFits(GameReader* r, int64_t at, uint32_t count)
{
    // The product is formed in 64 bits: the largest count, 4294967295, gives 17179869180 and does
    // not wrap to a small size that would pass.
    return GameReader_Check(r, at, int64_t(count) * 4);
}

// The record has six 32-bit fields, 24 bytes, followed by the argument kinds. All fixed fields and
// the extent of the list are checked before the function is changed, so a failure up to that point
// leaves it as it was.
static bool Extension_ReadFunction(GameReader* r, int64_t at, CExtensionFunction* function)
{
    const char *name, *externalName;
    int32_t id, kind, returnKind, argCount;
    if (!Extension_ReadText(r, at, &name) || !GameReader_I32(r, at + 4, &id) || !GameReader_I32(r, at + 8, &kind)
        || !GameReader_I32(r, at + 12, &returnKind) || !Extension_ReadText(r, at + 16, &externalName)
        || !GameReader_I32(r, at + 20, &argCount))
        return false;
    // A zero or negative count has no list to check, and the loop below reads nothing for it.
    if (argCount > 0 && !Extension_ListFits(r, at + 24, uint32_t(argCount)))
        return false;
    Extension_SetText(&function->name, name);
    function->id = id;
    function->kind = kind;
    function->returnKind = returnKind;
    Extension_SetText(&function->externalName, externalName);
    function->argCount = argCount;
    // Kinds past the sixteenth are dropped; the count stays as given.
    for (int32_t i = 0; i < argCount && i < EXTENSION_ARGUMENT_KINDS; i++)
        if (!GameReader_I32(r, at + 24 + 4 * int64_t(i), &function->argKinds[i]))
            return false;
    return true;
}

// The final name is stored before the init name here, the reverse of the stream form. This form
// carries no constants, so the file's constant count stays as it was.
static bool Extension_ReadFile(GameReader* r, int64_t at, CExtensionFile* file)
{
    const char *fileName, *finalName, *initName;
    int32_t kind;
    uint32_t count;
    if (!Extension_ReadText(r, at, &fileName) || !Extension_ReadText(r, at + 4, &finalName)
        || !Extension_ReadText(r, at + 8, &initName) || !GameReader_I32(r, at + 12, &kind)
        || !GameReader_U32(r, at + 16, &count) || !Extension_ListFits(r, at + 20, count))
        return false;
    Extension_SetText(&file->fileName, fileName);
    Extension_SetText(&file->finalName, finalName);
    Extension_SetText(&file->initName, initName);
    file->kind = kind;
    // The count was checked against the file's bytes above, before this allocation relies on it.
    file->SetFunctionCount(int32_t(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record;
        if (!GameReader_U32(r, at + 20 + 4 * int64_t(i), &record)
            || !Extension_ReadFunction(r, record, &file->functions[i]))
            return false;
    }
    return true;
}

// Four 32-bit fields, 16 bytes, come before the list of file offsets. The name read here replaces
// the temporary one given by Extension_NewPackage.
static bool Extension_ReadPackage(GameReader* r, int64_t at, CExtensionPackage* package)
{
    const char *name, *second, *third;
    uint32_t count;
    if (!Extension_ReadText(r, at, &name) || !Extension_ReadText(r, at + 4, &second)
        || !Extension_ReadText(r, at + 8, &third) || !GameReader_U32(r, at + 12, &count)
        || !Extension_ListFits(r, at + 16, count))
        return false;
    Extension_SetText(&package->name, name);
    Extension_SetText(&package->second, second);
    Extension_SetText(&package->third, third);
    package->SetFileCount(int32_t(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record;
        if (!GameReader_U32(r, at + 16 + 4 * int64_t(i), &record))
            return false;
        // An offset of 0 leaves an empty file record in its place, so the files after it keep
        // their positions.
        if (record != 0 && !Extension_ReadFile(r, record, &package->files[i]))
            return false;
    }
    return true;
}

// Whatever was loaded before is freed first, even when the new chunk then fails. After a failure
// the packages read so far stay in g_Extensions, where Extension_Free can release them.
bool Extension_Load(GameReader* r)
{
    Extension_Free();
    uint32_t count;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    if (count == 0)
        return true;
    // Zeroed, so that slots with a zero offset, or not reached because of a failure, hold null and
    // are skipped by the loops over packages.
    g_Extensions.packages = static_cast<CExtensionPackage**>(
        MemoryManager::Alloc(sizeof(CExtensionPackage*) * count, __FILE__, __LINE__, true));
    g_Extensions.packageCount = int32_t(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record;
        if (!GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &record))
            return false;
        if (record == 0)
            continue;
        CExtensionPackage* package = Extension_NewPackage();
        // Stored before it is read, so a package that fails halfway is still owned by the table
        // and gets freed with it.
        g_Extensions.packages[i] = package;
        if (!Extension_ReadPackage(r, record, package))
            return false;
    }
    return true;
}

// Preparation and the per-id tables --------------------------------------------------------------------

static bool Extension_ValidId(int32_t id)
{
    return id >= 0 && id < EXTENSION_ID_LIMIT;
}

// Frees the arrays alone, since the function records belong to their files. With idCount back at
// 0, Extension_GetCallMode reports every id as unbound.
static void Extension_FreeIdTables()
{
    MemoryManager::Free(g_Extensions.nativeIndex);
    MemoryManager::Free(g_Extensions.callMode);
    MemoryManager::Free(g_Extensions.functions);
    g_Extensions.nativeIndex = nullptr;
    g_Extensions.callMode = nullptr;
    g_Extensions.functions = nullptr;
    g_Extensions.idCount = 0;
}

// Calls fn(package, file, function) for every function of every package left, in order.
template <typename Fn>
static void Extension_EachFunction(Fn fn)
{
    for (int32_t p = 0; p < g_Extensions.packageCount; p++) {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (!package)
            continue;
        for (int32_t f = 0; f < package->fileCount; f++) {
            CExtensionFile* file = &package->files[f];
            for (int32_t i = 0; i < file->functionCount; i++)
                fn(package, file, &file->functions[i]);
        }
    }
}

// Runs for each function once the arrays are sized. Extension_Prepare applies the same validity
// test when it looks for the highest id, so a valid id always lies inside them.
static void Extension_Bind(CExtensionPackage* package, CExtensionFile* file, CExtensionFunction* function)
{
    int32_t id = function->id;
    function->package = package;
    // The function stays in its package and can be found by name, but gets no table entry and
    // cannot be called by id.
    if (!Extension_ValidId(id)) {
        g_pLogConsole->Output("Extension function %s has an invalid id %d\n", function->name ? function->name : "",
                              id);
        return;
    }
    // If two functions share an id, the later one replaces the earlier in all three arrays.
    g_Extensions.functions[id] = function;
    int32_t isString[EXTENSION_ARGUMENT_KINDS];
    // Flags are set for every slot, including those past argCount, so the whole array is defined
    // when it is passed on.
    for (int32_t i = 0; i < EXTENSION_ARGUMENT_KINDS; i++)
        isString[i] = function->argKinds[i] == EXTENSION_KIND_STRING;
    bool resultIsString = function->returnKind == EXTENSION_KIND_STRING;
    int32_t callForm = function->kind == EXTENSION_CALL_FORM_KIND ? 0 : 1;
    g_Extensions.nativeIndex[id] = Extension_DefineNative(file->fileName, function->externalName, callForm,
                                                          function->argCount, isString, resultIsString);
    g_Extensions.callMode[id] = EXTENSION_CALL_MODE_NATIVE;
}

bool Extension_Prepare()
{
    // The old arrays point at function records, some of which may be destroyed just below, so they
    // go first. This also allows preparing again.
    Extension_FreeIdTables();
    for (int32_t p = 0; p < g_Extensions.packageCount; p++) {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (!package)
            continue;
        // The slot is set to null and not closed up, so the other packages keep their positions.
        if (Extension_SameName(package->name, EXTENSION_NEVER_BOUND)) {
            Extension_DestroyPackage(package);
            g_Extensions.packages[p] = nullptr;
            continue;
        }
        for (int32_t f = 0; f < package->fileCount; f++) {
            CExtensionFile* file = &package->files[f];
            // Trimmed and checked like a game constant; an invalid name is shown and left out, and the
            // packages are prepared all the same.
            for (int32_t c = 0; c < file->constantCount; c++)
                if (file->constants[c].name)
                    Code_Constant_DefineFromText(file->constants[c].name);
        }
    }
    // Ids 3 and 7 give a count of 8, with the unused slots left unbound. Starting from 0 means
    // that the arrays have one entry even when there are no functions.
    int32_t maxId = 0;
    Extension_EachFunction([&maxId](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        if (Extension_ValidId(function->id) && function->id > maxId)
            maxId = function->id;
    });
    int32_t count = maxId + 1;
    g_Extensions.nativeIndex =
        static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(count), __FILE__, __LINE__, false));
    g_Extensions.callMode =
        static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(count), __FILE__, __LINE__, false));
    g_Extensions.functions = static_cast<CExtensionFunction**>(
        MemoryManager::Alloc(sizeof(CExtensionFunction*) * size_t(count), __FILE__, __LINE__, true));
    // Ids that no function claims keep these values, so Extension_Call refuses them and never uses
    // the -1 as an index.
    for (int32_t i = 0; i < count; i++) {
        g_Extensions.nativeIndex[i] = -1;
        g_Extensions.callMode[i] = EXTENSION_CALL_MODE_UNBOUND;
    }
    g_Extensions.idCount = count;
    // Binding comes last because it writes into the arrays, which must already be allocated and
    // filled with defaults.
    Extension_EachFunction(Extension_Bind);
    return true;
}

// Lookups and calls --------------------------------------------------------------------------------------

int32_t Extension_FindFunctionId(const char* name)
{
    for (int32_t p = 0; p < g_Extensions.packageCount; p++) {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (!package)
            continue;
        // This gives just the first match in a package. If its id is out of range, the search
        // moves on to the next package, not to a later function of the same name here.
        CExtensionFunction* function = package->FindFunction(name);
        if (!function)
            continue;
        // An id the tables cannot hold would also overflow the function index.
        if (Extension_ValidId(function->id))
            return function->id;
    }
    return -1;
}

int32_t Extension_GetArgCount(int32_t id)
{
    int32_t count = EXTENSION_NO_ARG_COUNT;
    for (int32_t p = 0; p < g_Extensions.packageCount; p++) {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (!package)
            continue;
        CExtensionFunction* function = package->FindFunctionById(id);
        if (!function)
            continue;
        // A count of zero or more wins at once. If one package holds -1 for the id and a later one
        // holds 3, the result is 3; if all are negative, the last one is returned.
        if (function->argCount >= 0)
            return function->argCount;
        count = function->argCount;
    }
    return count;
}

const char* Extension_GetFunctionName(int32_t id)
{
    const char* name = nullptr;
    for (int32_t p = 0; p < g_Extensions.packageCount; p++) {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (!package)
            continue;
        CExtensionFunction* function = package->FindFunctionById(id);
        if (!function)
            continue;
        // A name that is not empty wins at once; otherwise the last one found is returned, which
        // may be empty or null. The text belongs to the record and must not be freed by the
        // caller.
        if (function->name && function->name[0])
            return function->name;
        name = function->name;
    }
    return name;
}

int32_t Extension_GetCallMode(int32_t id)
{
    // The upper bound is the prepared count, so before preparation and after Extension_Free every
    // id is refused without reading the array.
    if (id < 0 || id >= g_Extensions.idCount)
        return EXTENSION_CALL_MODE_UNBOUND;
    return g_Extensions.callMode[id];
}

// Returns false, with the result untouched, when the id is not bound. True means that the native
// call was made, not that it succeeded.
bool Extension_Call(int32_t id, int argc, RValue* args, RValue* result)
{
    if (Extension_GetCallMode(id) != EXTENSION_CALL_MODE_NATIVE)
        return false;
    Extension_CallNative(g_Extensions.nativeIndex[id], argc, args, result);
    return true;
}

bool Extension_CallByFunctionIndex(int32_t functionIndex, int argc, RValue* args, RValue* result)
{
    // Extension functions occupy the indices from this base upward, so base + 5 is extension id 5.
    // Lower indices are left for the caller to handle.
    if (functionIndex < FUNCTION_INDEX_EXTENSION)
        return false;
    return Extension_Call(functionIndex - FUNCTION_INDEX_EXTENSION, argc, args, result);
}

// Initialisation and finalisation --------------------------------------------------------------------------

// Runs one init or final function with a temporary instance as self and other; false after raising.
static bool Extension_RunNamed(CExtensionPackage* package, const char* name, bool initialisation)
{
    char scriptName[512];
    int written = std::snprintf(scriptName, sizeof scriptName, "%s%s", EXTENSION_SCRIPT_PREFIX, name);
    // A name too long for the buffer counts as not found, since a truncated one could match a
    // different script.
    int32_t script = written > 0 && size_t(written) < sizeof scriptName ? Script_Find(scriptName) : -1;
    if (script >= 0) {
        // Object index -1 reads as 0 and joins nothing, not even the collision queue.
        CInstance* temporary = new CInstance(0, 0, 0, -1, false);
        RValue result{{0}, 0, VALUE_UNDEFINED};
        bool ran;
        try {
            // The scope ends with the try block, so the collector's context is gone before the
            // temporary instance is deleted on either path.
            GCContextScope context(temporary);
            ran = Script_Perform(script, temporary, temporary, 0, result, nullptr);
        } catch (...) {
            // A script error may arrive as an exception. The result and the instance are released
            // here, then the exception goes on to the caller.
            RValue_Release(&result);
            delete temporary;
            throw;
        }
        RValue_Release(&result);
        delete temporary;
        if (!ran) {
            // Raised after the clean-up above, so a throw from here would leak neither the result
            // nor the instance.
            RaiseErrorText(g_ErrorLast && g_ErrorLast->text ? g_ErrorLast->text : "");
            return false;
        }
        return true;
    }
    // Only the package that owns the file is searched, so a function of the same name in another
    // package does not count.
    CExtensionFunction* function = package->FindFunction(name);
    if (!function) {
        if (initialisation)
            RaiseError("Could not locate initialization function %s", name);
        else
            RaiseError("Could not locate finalization function %s", name);
        return false;
    }
    // A function that is found but not bound is passed over and still counts as success. Only a
    // name that is missing altogether raises an error.
    if (Extension_GetCallMode(function->id) == EXTENSION_CALL_MODE_NATIVE) {
        RValue result{{0}, 0, VALUE_UNDEFINED};
        Extension_CallNative(g_Extensions.nativeIndex[function->id], 0, nullptr, &result);
        RValue_Release(&result);
    }
    return true;
}

// Both passes go through packages and files in stored order, so final functions run in the same
// order as init functions, not in reverse. The first failure stops the pass, leaving later files
// without their call.
static bool Extension_RunEach(bool initialisation)
{
    for (int32_t p = 0; p < g_Extensions.packageCount; p++) {
        CExtensionPackage* package = g_Extensions.packages[p];
        if (!package)
            continue;
        for (int32_t f = 0; f < package->fileCount; f++) {
            CExtensionFile* file = &package->files[f];
            const char* name = initialisation ? file->initName : file->finalName;
            // A file without a name for this pass has nothing to run, which is not an error.
            if (!name || !name[0])
                continue;
            if (!Extension_RunNamed(package, name, initialisation))
                return false;
        }
    }
    return true;
}

bool Extension_CallInitFunctions()
{
    return Extension_RunEach(true);
}

bool Extension_CallFinalFunctions()
{
    return Extension_RunEach(false);
}

// Can be called repeatedly or before anything is loaded, as the counts and pointers are reset.
// Final functions are not run here, so Extension_CallFinalFunctions has to come before it.
void Extension_Free()
{
    for (int32_t p = 0; p < g_Extensions.packageCount; p++)
        Extension_DestroyPackage(g_Extensions.packages[p]);
    MemoryManager::Free(g_Extensions.packages);
    g_Extensions.packages = nullptr;
    g_Extensions.packageCount = 0;
    // Until this runs, the functions array points at records already freed above, so nothing may
    // look up an id in between.
    Extension_FreeIdTables();
}
