// The file-system builtins: existence, delete, rename, copy, directories and file search, all through
// the save-area and bundle resolvers.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "data/file_builtins.h"
#include "data/file_find.h"
#include "os/load_save.h"
#include "os/os_services.h"

// Resolves script names to save-area or bundle paths and performs the file operation there.
// Lookups accept either area, while deleting, renaming, creating and copying change only the save
// area. The three search builtins share this list and the flag below: first fills the list, next
// steps through it and close releases it. Because that state is static, a new search discards the
// previous one.
static FileFindList s_findList;
// True only after a search that found something and until it is closed or replaced.
static bool s_findActive;

void F_FileExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = ZyGetString(args, 0);
    BuiltinResult_Real(result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = ZyGetString(args, 0);
    // Only a save-area file can be deleted. If the bundle holds the same name, file_exists still
    // answers 1 afterwards.
    BuiltinResult_Real(result, LoadSave_SaveFileExists(name) && LoadSave_DeleteFile(name) ? 1 : 0);
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Whatever stands at the old name is renamed, a folder too.
    const char* from = ZyGetString(args, 0);
    if (!LoadSave_SavePathExists(from))
        return;
    char oldPath[LOADSAVE_PATH_SIZE];
    char newPath[LOADSAVE_PATH_SIZE];
    const char* to = ZyGetString(args, 1);
    // The chain stops at the first refusal, so rename runs only when both names resolved into the
    // save area.
    bool renamed = LoadSave_ResolveSavePath(oldPath, sizeof oldPath, from) == 0 &&
                   LoadSave_ResolveSavePath(newPath, sizeof newPath, to) == 0 &&
                   std::rename(oldPath, newPath) == 0;
    BuiltinResult_Real(result, renamed ? 1 : 0);
}

// Copying a file onto itself would truncate it before it is read.
static bool File_SameFile(const char* a, const char* b)
{
    struct stat sa, sb;
    // Equal text settles it without asking the file system. The device and inode comparison
    // catches one file reached by two spellings or through a link. A destination that does not
    // exist yet fails stat and so counts as different.
    if (std::strcmp(a, b) == 0)
        return true;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Here 0 means success and -1 failure, unlike the 1 and 0 of the delete and rename builtins.
    BuiltinResult_Real(result, -1);
    const char* source = ZyGetString(args, 0);
    // Starts empty so that an empty path can mark a source found in neither area.
    char sourcePath[LOADSAVE_PATH_SIZE] = "";
    // Remembered so that the bytes are later read from the same area whose path was compared with
    // the destination.
    bool inSave = LoadSave_SaveFileExists(source);
    if (inSave)
        LoadSave_ResolveSavePath(sourcePath, sizeof sourcePath, source);
    else if (LoadSave_BundleFileExists(source))
        LoadSave_ResolveBundlePath(sourcePath, sizeof sourcePath, source);
    const char* destination = ZyGetString(args, 1);
    char destPath[LOADSAVE_PATH_SIZE];
    if (LoadSave_ResolveSavePath(destPath, sizeof destPath, destination) != 0) {
        g_pLogConsole->Output("Unable to open destination file %s\n", destination ? destination : "");
        return;
    }
    // Copying a file onto itself changes nothing and reports success.
    if (*sourcePath && File_SameFile(sourcePath, destPath)) {
        BuiltinResult_Real(result, 0);
        return;
    }
    File_CreateParentDirectory(destPath);
    int64_t count = 0;
    uint8_t* bytes = nullptr;
    if (*sourcePath)
        bytes = inSave ? LoadSave_ReadSaveFile(source, &count) : LoadSave_ReadBundleFile(source, &count);
    // The source is read completely before the destination is opened, since "wb" truncates it. A
    // source that cannot be read thus leaves an existing destination as it was.
    if (!bytes) {
        g_pLogConsole->Output("Unable to open source file %s\n", source ? source : "");
        return;
    }
    std::FILE* out = std::fopen(destPath, "wb");
    if (!out) {
        MemoryManager::Free(bytes);
        g_pLogConsole->Output("Unable to open destination file %s\n", destination ? destination : "");
        return;
    }
    // An empty source is a valid copy: the destination is created with no bytes.
    bool written = count == 0 || std::fwrite(bytes, 1, size_t(count), out) == size_t(count);
    // The close stands left of the && so that it runs even after a failed write. It also flushes
    // buffered bytes, so a full disk may show up only here.
    written = std::fclose(out) == 0 && written;
    MemoryManager::Free(bytes);
    BuiltinResult_Real(result, written ? 0 : -1);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = ZyGetString(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    // The one buffer serves both attempts; the bundle is tried when the save name is refused or no
    // directory stands there.
    bool exists = (LoadSave_ResolveSavePath(path, sizeof path, name) == 0 && Directory_Exists(path)) ||
                  (LoadSave_ResolveBundlePath(path, sizeof path, name) == 0 && Directory_Exists(path));
    BuiltinResult_Real(result, exists ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    char path[LOADSAVE_PATH_SIZE];
    bool made = LoadSave_ResolveSavePath(path, sizeof path, ZyGetString(args, 0)) == 0 && Directory_Create(path);
    BuiltinResult_Real(result, made ? 1 : 0);
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char path[LOADSAVE_PATH_SIZE];
    if (LoadSave_ResolveSavePath(path, sizeof path, ZyGetString(args, 0)) == 0)
        Directory_Destroy(path);
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BuiltinResult_Real(result, Platform_GetFileAttributes(argc > 0 ? ZyGetString(args, 0) : ""));
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetString(&result, "");
    // Drops the results of an earlier search even if the script never closed it. Clearing also
    // sets next back to 0.
    s_findActive = false;
    FileFind_Clear(&s_findList);
    const char* mask = ZyGetString(args, 0);
    char savePattern[LOADSAVE_PATH_SIZE];
    char bundlePattern[LOADSAVE_PATH_SIZE];
    // A refused path becomes an empty pattern, which FileFind_Glob skips, so the other area is
    // still searched.
    if (LoadSave_ResolveSavePath(savePattern, sizeof savePattern, mask) != 0)
        savePattern[0] = '\0';
    if (LoadSave_ResolveBundlePath(bundlePattern, sizeof bundlePattern, mask) != 0)
        bundlePattern[0] = '\0';
    FileFind_Glob(&s_findList, savePattern, bundlePattern);
    if (s_findList.count > 0) {
        s_findActive = true;
        // Returns entry 0 and leaves next at 0, which is why the following call starts with entry
        // 1.
        RValue_SetString(&result, s_findList.names[0]);
    }
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, "");
    if (!s_findActive)
        return;
    // next is the index last returned. With 3 names it goes from 0 to 1 to 2; the call after that
    // sets it to 3 and gives "", as do all later calls.
    if (s_findList.next + 1 < s_findList.count)
        RValue_SetString(&result, s_findList.names[++s_findList.next]);
    else
        s_findList.next = s_findList.count;
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (s_findActive)
        FileFind_Clear(&s_findList);
    s_findActive = false;
}
