// The text-file builtins: 31 slots of buffer-backed handles, read by lines, strings and numbers and
// written with CR LF line ends.
#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/data_setup.h"
#include "data/file_builtins.h"
#include "data/load_save_file.h"
#include "os/load_save.h"
#include "script/runtime_error.h"

// Gives scripts text files as small slot numbers that index this table. An open finds a free slot,
// builds a LoadSaveFile handle and only then fills the slot through TextFile_Take; mode 0 is free,
// 1 is reading and 2 is writing or appending. The read and write builtins go through
// TextFile_Handle, which checks range, mode and handle before the file is touched. Closing puts a
// slot back to mode 0. Slot 0 is never handed out, so TextFile_FreeSlot can use 0 to mean that
// none was found.
TextFileSlot g_TextFiles[FILE_SLOT_COUNT];

// The lowest free slot, or 0 after raising the error.
static int32_t TextFile_FreeSlot()
{
    for (int32_t i = 1; i < FILE_SLOT_COUNT; i++)
        if (g_TextFiles[i].mode == 0) {
            // TextFile_Take overwrites the path without freeing it, so anything still held here
            // has to go first.
            MemoryManager::Free(g_TextFiles[i].path);
            g_TextFiles[i].path = nullptr;
            return i;
        }
    RaiseError("Cannot open another file (maximum exceeded).");
    return 0;
}

// Runs only once a handle exists, so a failed open leaves the slot at mode 0 and free for the next
// one. The path is duplicated because callers pass stack buffers or a literal, while
// TextFile_CloseSlot frees what the slot holds.
static void TextFile_Take(RValue& result, int32_t slot, int32_t mode, const char* path, LoadSaveFile* handle)
{
    g_TextFiles[slot].path = ZyStrDup(path);
    g_TextFiles[slot].handle = handle;
    g_TextFiles[slot].mode = mode;
    BuiltinResult_Real(result, slot);
}

// The slot's handle when the slot is in the mode, else null after raising message.
static LoadSaveFile* TextFile_Handle(const RValue* args, int32_t mode, const char* message)
{
    int32_t h = ZyGetInt32(args, 0);
    // The number comes straight from the script, so its range is tested before it indexes the
    // table. A slot opened for writing has mode 2 and therefore fails a read with the reading
    // message.
    if (h < 1 || h >= FILE_SLOT_COUNT || g_TextFiles[h].mode != mode || !g_TextFiles[h].handle) {
        RaiseError("%s", message);
        return nullptr;
    }
    return g_TextFiles[h].handle;
}

static LoadSaveFile* TextFile_Reading(const RValue* args)
{
    return TextFile_Handle(args, 1, "File is not opened for reading.");
}

static LoadSaveFile* TextFile_Writing(const RValue* args)
{
    return TextFile_Handle(args, 2, "File not opened for writing.");
}

// Closes a slot's handle; a writable one that could not be saved is logged.
static void TextFile_CloseSlot(TextFileSlot& slot)
{
    // The handle is closed before the path is freed, since the failure message still prints the
    // path. A slot without a handle skips the close and just has its fields reset.
    if (slot.handle && !LoadSave_fclose(slot.handle))
        g_pLogConsole->Output("ERROR!!! :: Failed to write file: %s\n", slot.path ? slot.path : "");
    slot.handle = nullptr;
    MemoryManager::Free(slot.path);
    slot.path = nullptr;
    slot.mode = 0;
}

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set first, so that each early return below leaves -1 as the answer; TextFile_Take replaces
    // it on success.
    BuiltinResult_Real(result, -1);
    int32_t slot = TextFile_FreeSlot();
    if (!slot)
        return;
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        g_pLogConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = args[0].str && args[0].str->text ? args[0].str->text : "";
    // The length is taken with strlen, so the readable content ends at the first zero byte of the
    // string.
    LoadSaveFile* handle =
        LoadSaveFile_fopenBytes(reinterpret_cast<const uint8_t*>(text), int64_t(std::strlen(text)), nullptr, "r");
    if (handle)
        TextFile_Take(result, slot, 1, "FileFromString", handle);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    int32_t slot = TextFile_FreeSlot();
    if (!slot)
        return;
    const char* name = ZyGetString(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    int64_t count = 0;
    uint8_t* bytes = nullptr;
    if (!SaveOrBundle_Find(name, path, sizeof path, &bytes, &count)) {
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    // A file that was found but came back without bytes counts as a failed open, the same as a
    // null handle.
    LoadSaveFile* handle = bytes ? LoadSaveFile_fopenBytes(bytes, count, nullptr, "rt") : nullptr;
    // Freed whether or not the open worked, so this relies on the handle keeping no pointer into
    // the buffer.
    MemoryManager::Free(bytes);
    if (!handle) {
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    TextFile_Take(result, slot, 1, path, handle);
}

// Write and append: the save-area path, its directories made; append first copies a bundle-only file.
static void TextFile_OpenForWriting(RValue& result, const RValue* args, bool append)
{
    BuiltinResult_Real(result, -1);
    int32_t slot = TextFile_FreeSlot();
    if (!slot)
        return;
    const char* name = ZyGetString(args, 0);
    char path[LOADSAVE_PATH_SIZE];
    if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0) {
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    int64_t count = 0;
    uint8_t* bytes = nullptr;
    // For append, the current content becomes the handle's starting bytes. For write, bytes stays
    // null and count 0, so the file starts empty.
    if (append) {
        bytes = SaveOrBundle_Read(name, &count);
    }
    File_CreateParentDirectory(path);
    LoadSaveFile* handle = LoadSaveFile_fopenBytes(bytes, count, name, append ? "a+" : "w");
    MemoryManager::Free(bytes);
    if (!handle) {
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    TextFile_Take(result, slot, 2, path, handle);
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    TextFile_OpenForWriting(result, args, false);
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    TextFile_OpenForWriting(result, args, true);
}

void F_FileTextClose(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t h = ZyGetInt32(args, 0);
    // Only the range is checked here. A slot in range that is already closed passes through
    // TextFile_CloseSlot without an error.
    if (h < 1 || h >= FILE_SLOT_COUNT) {
        RaiseError("Trying to close text file that has not been opened.");
        return;
    }
    TextFile_CloseSlot(g_TextFiles[h]);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // When the slot is not open for reading, the error is raised and result is left as it came in.
    if (LoadSaveFile* file = TextFile_Reading(args))
        BuiltinResult_Real(result, LoadSave_feof(file) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (LoadSaveFile* file = TextFile_Reading(args))
        BuiltinResult_Real(result, LoadSave_feoln(file) ? 1 : 0);
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* file = TextFile_Reading(args);
    if (!file)
        return;
    StringBuilder text{};
    char piece[2] = {0, 0};
    // Stops in front of the line end and does not consume it, so a second call at the same place
    // gives an empty string until F_FileTextReadln moves on. The loop ends only through
    // LoadSave_feoln, which must therefore also be true at the end of the file.
    while (!LoadSave_feoln(file)) {
        int32_t c = LoadSave_fgetc(file);
        if (c == -1) // a 0xFF byte reads as -1 and is skipped
            continue;
        // The second element stays zero, which makes the single byte a terminated text for the
        // builder.
        piece[0] = char(c);
        StringBuilder_AppendText(&text, piece);
    }
    const char* got = StringBuilder_Text(&text);
    RValue_SetString(&result, got ? got : "");
    StringBuilder_Free(&text);
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* file = TextFile_Reading(args);
    if (!file)
        return;
    // Starts at 0 so that a read that stores nothing still gives a defined result.
    double value = 0;
    LoadSave_freadreal(file, &value);
    BuiltinResult_Real(result, value);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* file = TextFile_Reading(args);
    if (!file)
        return;
    // Works in two passes: the first counts bytes up to and including the newline, the second
    // seeks back and reads them in one go. With "ab\ncd" from position 0, to stops at 3, the
    // result is "ab\n" and the next read starts at "c".
    int32_t from = LoadSave_ftell(file);
    int32_t to = from;
    while (to < file->length) {
        // Cleared each time round, so a read that delivers nothing is not mistaken for a newline;
        // the length test still ends the loop.
        uint8_t c = uint8_t(0);
        LoadSave_fread(&c, 1, 1, file);
        to++;
        if (c == '\n')
            break;
    }
    // At the end of the file the loop never runs, n is 0 and the result is an empty string.
    int32_t n = to > from ? to - from : 0;
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) + 1, __FILE__, __LINE__, false));
    LoadSave_fseek(file, from, 0);
    LoadSave_fread(text, 1, n, file);
    text[n] = '\0';
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* file = TextFile_Writing(args);
    if (!file)
        return;
    // The conversion makes a new text that this function owns and must free after writing.
    char* text = RValue_ToNewText(&args[1]);
    LoadSave_fputs(file, text);
    MemoryManager::Free(text);
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* file = TextFile_Writing(args);
    if (!file)
        return;
    char text[64];
    // Writes at most six significant digits, then a space that keeps the next number apart: 0.5
    // becomes "0.5 " and 1234567 becomes "1.23457e+06 ".
    std::snprintf(text, sizeof text, "%g ", ZyGetReal(args, 1));
    LoadSave_fputs(file, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (LoadSaveFile* file = TextFile_Writing(args))
        LoadSave_fputs(file, "\n");
}

void File_CloseAllText()
{
    // Covers free slots and slot 0 as well; they hold no handle, so for them this is only a reset.
    for (TextFileSlot& slot : g_TextFiles)
        TextFile_CloseSlot(slot);
}
