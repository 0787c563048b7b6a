// The binary-file builtins: 31 slots of buffer-backed handles read and written a byte at a time, and
// their close at shutdown.
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/data_setup.h"
#include "data/file_builtins.h"
#include "data/load_save_file.h"
#include "os/load_save.h"
#include "script/runtime_error.h"

// Scripts hold a slot's index as their handle, and each call checks that index again before it
// touches the file behind it. Opening finds the file in the save area or bundle, hands its bytes
// to a LoadSaveFile and fills the first closed slot; reads, writes and seeks then work on that
// handle. Closing is where a failed write is reported, so written data depends on the slot being
// closed by the script or by File_CloseAllBinary. File_ClearSlots resets this table and the
// text-file table together without writing.
BinaryFileSlot g_BinaryFiles[FILE_SLOT_COUNT];

// The slot of a valid handle, else null after raising message.
static BinaryFileSlot* BinaryFile_Slot(const RValue* args, const char* message)
{
    // Valid handles run from 1 to 31. The range test comes first because the later tests index the
    // table with h.
    int32_t h = ZyGetInt32(args, 0);
    if (h < 1 || h >= FILE_SLOT_COUNT || !g_BinaryFiles[h].open || !g_BinaryFiles[h].handle) {
        RaiseError("%s", message);
        return nullptr;
    }
    return &g_BinaryFiles[h];
}

static void BinaryFile_CloseSlot(BinaryFileSlot& slot)
{
    // The close can fail while writing the file, and its message needs slot.path, so the path is
    // freed only afterwards.
    if (slot.handle && !LoadSave_fclose(slot.handle))
        g_pLogConsole->Output("ERROR!!! :: Failed to write file: %s\n", slot.path ? slot.path : "");
    slot.handle = nullptr;
    MemoryManager::Free(slot.path);
    slot.path = nullptr;
    slot.open = false;
}

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Failure is the default result: each early return below leaves -1, and only the last line
    // replaces it with the handle.
    BuiltinResult_Real(result, -1);
    int32_t h = 1;
    // Takes the lowest closed slot, so a handle number is reused once its file is closed. With
    // slots 1 to 31 all open, h stops at 32 and the open is refused.
    while (h < FILE_SLOT_COUNT && g_BinaryFiles[h].open)
        h++;
    if (h == FILE_SLOT_COUNT) {
        RaiseError("Cannot open another file (maximum exceeded).");
        return;
    }
    BinaryFileSlot& slot = g_BinaryFiles[h];
    BinaryFile_CloseSlot(slot);
    const char* name = ZyGetString(args, 0);
    int32_t mode = ZyGetInt32(args, 1);
    char path[LOADSAVE_PATH_SIZE];
    int64_t count = 0;
    uint8_t* bytes = nullptr;
    // A file found in neither place is not yet an error: path then gets the save location, bytes
    // stays null and count 0. Only a name that cannot be resolved either stops here.
    if (!SaveOrBundle_Find(name, path, sizeof path, &bytes, &count)
        && LoadSave_ResolveSavePath(path, sizeof path, name) != 0) {
        g_pLogConsole->Output("Error opening binary file %s\n", name ? name : "");
        return;
    }
    const char* letters = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    // A separate buffer is used because path may point into the bundle, while the directory to
    // create belongs to the save area.
    if (mode != 0) {
        char savePath[LOADSAVE_PATH_SIZE];
        if (LoadSave_ResolveSavePath(savePath, sizeof savePath, name) == 0)
            File_CreateParentDirectory(savePath);
    }
    // The handle saves under the script's name, so a bundle file changed in place lands in the save area.
    LoadSaveFile* handle = LoadSaveFile_fopenBytes(bytes, count, name, letters);
    MemoryManager::Free(bytes);
    if (!handle) {
        g_pLogConsole->Output("Error opening binary file %s\n", name ? name : "");
        return;
    }
    // The slot is filled only once the handle exists, so a failed open leaves it closed and
    // available. The path is duplicated because the array lives on this call's stack.
    slot.path = ZyStrDup(path);
    slot.handle = handle;
    slot.mode = mode;
    slot.open = true;
    BuiltinResult_Real(result, h);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = BinaryFile_Slot(args, "Trying to rewrite unopened file.");
    if (!slot)
        return;
    // The name is copied before the close, since the handle's own path must not be read after it.
    char* name = slot->handle->path ? ZyStrDup(slot->handle->path) : nullptr;
    if (!LoadSave_fclose(slot->handle))
        g_pLogConsole->Output("ERROR!!! :: Failed to write file: %s\n", slot->path ? slot->path : "");
    // Null bytes with a count of 0 start the file empty. The slot then has mode 1 whatever it was
    // opened with, so later byte reads raise an error and byte writes are accepted.
    slot->handle = LoadSaveFile_fopenBytes(nullptr, 0, name ? name : slot->path, "wb+");
    MemoryManager::Free(name);
    slot->mode = 1;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (BinaryFileSlot* slot = BinaryFile_Slot(args, "Trying to close unopened file."))
        BinaryFile_CloseSlot(*slot);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (BinaryFileSlot* slot = BinaryFile_Slot(args, "File is not opened."))
        BuiltinResult_Real(result, LoadSave_ftell(slot->handle));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = BinaryFile_Slot(args, "File is not opened.");
    if (!slot)
        return;
    // Seeks to the end (2) and uses the seek's return value as the size, so LoadSave_fseek has to
    // return the new position, not 0 as the C library's fseek does. The old position is then
    // restored, leaving the script's next read or write where it was.
    int32_t at = LoadSave_ftell(slot->handle);
    int32_t size = LoadSave_fseek(slot->handle, 0, 2);
    LoadSave_fseek(slot->handle, at, 0);
    BuiltinResult_Real(result, size);
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (BinaryFileSlot* slot = BinaryFile_Slot(args, "File is not opened."))
        LoadSave_fseek(slot->handle, ZyGetInt32(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = BinaryFile_Slot(args, "File is not opened.");
    if (!slot)
        return;
    BuiltinResult_Real(result, 0);
    uint8_t byte = 0;
    // The mode is tested before the read, so a slot opened for writing raises without moving its
    // position. On either failure the result stays 0.
    if ((slot->mode != 0 && slot->mode != 2) || LoadSave_fread(&byte, 1, 1, slot->handle) != 1) {
        RaiseError("Error reading byte.");
        return;
    }
    BuiltinResult_Real(result, byte);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = BinaryFile_Slot(args, "File is not opened.");
    // A slot opened for reading ignores the write silently, whereas a read from a slot opened for
    // writing raises.
    if (!slot || (slot->mode != 1 && slot->mode != 2))
        return;
    // Keeps the low eight bits: 256 is written as 0, 300 as 44 and -1 as 255.
    uint8_t byte = uint8_t(ZyGetInt32(args, 1));
    LoadSave_fwrite(&byte, 1, 1, slot->handle);
}

// The pending request list belongs to the request pass and is left alone.
void File_CloseAllBinary()
{
    // Each slot ends up closed with null pointers, so a second call finds no handle to write.
    for (BinaryFileSlot& slot : g_BinaryFiles)
        BinaryFile_CloseSlot(slot);
}

// Handles left from an earlier run are released unsaved: that run's shutdown already had its chance.
static void File_Forget(LoadSaveFile* handle, char* path)
{
    if (handle) {
        // Must be cleared before the close, because the close is the step that can write the file.
        handle->writable = false;
        LoadSave_fclose(handle);
    }
    MemoryManager::Free(path);
}

void File_ClearSlots()
{
    // One loop serves both tables because they share FILE_SLOT_COUNT. Each slot is reset after its
    // release so that no freed pointer stays behind.
    for (int32_t i = 0; i < FILE_SLOT_COUNT; i++) {
        File_Forget(g_TextFiles[i].handle, g_TextFiles[i].path);
        File_Forget(g_BinaryFiles[i].handle, g_BinaryFiles[i].path);
        g_TextFiles[i] = TextFileSlot{};
        g_BinaryFiles[i] = BinaryFileSlot{};
    }
}
