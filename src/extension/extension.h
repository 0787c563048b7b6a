// Extension packages: the "EXTN" records, the per-id tables that bind each extension function to its
// native function, the lookups by name and id, and the packages' initialisation and finalisation calls.
#pragma once
#include <cstdint>

struct RValue;
struct CExtensionPackage;

constexpr int32_t EXTENSION_ARGUMENT_KINDS = 16;
// Ids index the per-id tables; one outside 0 .. EXTENSION_ID_LIMIT - 1 is never bound.
constexpr int32_t EXTENSION_ID_LIMIT = 100000;
constexpr int32_t EXTENSION_KIND_STRING = 1;
constexpr int32_t EXTENSION_CALL_MODE_NATIVE = 0;
constexpr int32_t EXTENSION_CALL_MODE_UNBOUND = -1;

struct CStream;

// The version word that opens every record of the stream form.
constexpr int32_t EXTENSION_STREAM_VERSION = 700;

// The stream form's readers leave the record in its default state and answer false when the version word
// is not EXTENSION_STREAM_VERSION; Assign makes the record a deep copy of another.
struct CExtensionConstant {
    char* name;
    char* value;

    bool LoadFromStream(CStream* stream);
    void Assign(const CExtensionConstant* other);
};

struct CExtensionFunction {
    char* name;          // the name scripts call
    char* externalName;  // the symbol looked up in the library
    int32_t kind;
    int32_t id;
    int32_t argCount;    // as the file gives it; only the first 16 kinds are kept
    int32_t argKinds[EXTENSION_ARGUMENT_KINDS];
    int32_t returnKind;
    CExtensionPackage* package;

    bool LoadFromStream(CStream* stream);
    void Assign(const CExtensionFunction* other);
};

struct CExtensionFile {
    char* fileName;
    int32_t kind;
    char* initName;
    char* finalName;
    int32_t functionCapacity;
    CExtensionFunction* functions;
    int32_t functionCount;
    int32_t constantCapacity;
    CExtensionConstant* constants;
    int32_t constantCount;

    // A negative count counts as 0; entries past it are destroyed, new ones get their defaults.
    void SetFunctionCount(int32_t count);
    void SetConstantCount(int32_t count);
    // Texts to none (kind 0) and both lists emptied.
    void Clear();
    CExtensionFunction* FindFunction(const char* name);
    CExtensionFunction* FindFunctionById(int32_t id);
    bool LoadFromStream(CStream* stream);
    void Assign(const CExtensionFile* other);
};

struct CExtensionPackage {
    char* second;
    char* name;
    char* third;
    int32_t fileCapacity;
    CExtensionFile* files;
    int32_t fileCount;

    void SetFileCount(int32_t count);
    // First match, files in order and functions in order.
    CExtensionFunction* FindFunction(const char* name);
    CExtensionFunction* FindFunctionById(int32_t id);
    // Names and every file copied from the other package.
    void Assign(const CExtensionPackage* other);
};

// The package table (slots may be empty) and the per-id tables for ids 0 .. maxId, which exist only
// after Extension_Prepare (idCount 0 before).
struct ExtensionTables {
    int32_t packageCount;
    CExtensionPackage** packages;
    int32_t idCount;                  // maxId + 1
    int32_t* nativeIndex;             // -1 when binding failed
    int32_t* callMode;                // ExtensionCallMode: 0 native, -1 unbound
    CExtensionFunction** functions;
};

extern ExtensionTables g_Extensions;

// A new package named "temp%d" (one Random_Int draw) with no files; Extension_DestroyPackage frees it.
CExtensionPackage* Extension_NewPackage();
void Extension_DestroyPackage(CExtensionPackage* package);

// Extension_FindFunctionId, Extension_GetArgCount and Extension_Call, which the builtin table and the
// interpreter use, are declared with the builtin table (script/builtin_table.h).
// Name of the function with that id, or null.
const char* Extension_GetFunctionName(int32_t id);
// The call mode of the id; -1 outside the tables.
int32_t Extension_GetCallMode(int32_t id);
// Extension_Call with a function index (500000 + id).
bool Extension_CallByFunctionIndex(int32_t functionIndex, int argc, RValue* args, RValue* result);
