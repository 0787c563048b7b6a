// The zip, CSV, command-line and environment builtins of the file family.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/text.h"
#include "data/csv_reader.h"
#include "data/file_builtins.h"
#include "data/run_unzip.h"
#include "os/load_save.h"
#include "os/os_services.h"
#include "script/runtime_error.h"

// Thin script entries that fetch their arguments, leave the work to helpers and store a number or
// text as the result. The unzip entry looks for its archive in the save area before the bundle but
// unpacks only to a save-area path. The parameter entries go through Parameter_Count and
// Parameter_String, which compiled game code can also call directly. Texts received from helpers
// are owned here and freed once the result is set.
void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, 0);
    const char* archive = ZyGetString(args, 0);
    char archivePath[LOADSAVE_PATH_SIZE];
    if (LoadSave_SaveFileExists(archive))
        LoadSave_ResolveSavePath(archivePath, sizeof archivePath, archive);
    else if (LoadSave_BundleFileExists(archive))
        LoadSave_ResolveBundlePath(archivePath, sizeof archivePath, archive);
    else
        LoadSave_ResolveSavePath(archivePath, sizeof archivePath, archive);
    char* archiveCopy = ZyStrDup(archivePath);
    char destinationPath[LOADSAVE_PATH_SIZE];
    // A refused destination leaves nothing to write into; the archive is not opened.
    if (LoadSave_ResolveSavePath(destinationPath, sizeof destinationPath, ZyGetString(args, 1)) == 0)
        BuiltinResult_Real(result, Run_Unzip(archiveCopy, destinationPath));
    MemoryManager::Free(archiveCopy);
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set before the kind test, so an argument that is not a string reports -1 along with the
    // error.
    BuiltinResult_Real(result, -1);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        RaiseError("load_csv - parameter should be a filename");
        return;
    }
    BuiltinResult_Real(result, Csv_LoadToGrid(ZyGetString(args, 0)));
}

int32_t Parameter_Count() { return g_Parameters.count; }

char* Parameter_String(int32_t n)
{
    // A negative index, one at or past the count, and an empty entry all give null. With 3 words,
    // 0 to 2 are valid.
    return n >= 0 && n < g_Parameters.count && g_Parameters.items[n] ? ZyStrDup(g_Parameters.items[n]) : nullptr;
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, Parameter_Count());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // An index without a word becomes "" for scripts, while direct callers of Parameter_String see
    // null.
    char* word = Parameter_String(ZyGetInt32(args, 0));
    RValue_SetString(&result, word ? word : "");
    MemoryManager::Free(word);
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    char* value = Platform_GetEnv(ZyGetString(args, 0));
    // A variable that is not set and one set to nothing both read as "".
    RValue_SetString(&result, value ? value : "");
    MemoryManager::Free(value);
}
