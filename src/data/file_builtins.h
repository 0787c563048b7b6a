// The file family's builtins: text and binary file handles, the file system and names, ini files, zip,
// CSV, the command line and the environment; the slot tables and their shutdown.
#pragma once
#include <cstdint>

#include "core/rvalue.h"
#include "data/builtin_result.h"

class CInstance;
struct LoadSaveFile;

constexpr int32_t FILE_SLOT_COUNT = 32; // slot 0 is never handed out

struct TextFileSlot {
    int32_t mode; // 0 closed, 1 reading, 2 writing
    char* path;
    LoadSaveFile* handle;
};

struct BinaryFileSlot {
    bool open;
    char* path;
    int32_t mode; // 0 read, 1 write, 2 read and write
    LoadSaveFile* handle;
};

extern TextFileSlot g_TextFiles[FILE_SLOT_COUNT];
extern BinaryFileSlot g_BinaryFiles[FILE_SLOT_COUNT];

// Forgets every slot of both tables (start-up, before the rows are added).
void File_ClearSlots();

#define FILE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

FILE_BUILTIN(F_FileBinOpen);
FILE_BUILTIN(F_FileBinRewrite);
FILE_BUILTIN(F_FileBinClose);
FILE_BUILTIN(F_FileBinPosition);
FILE_BUILTIN(F_FileBinSize);
FILE_BUILTIN(F_FileBinSeek);
FILE_BUILTIN(F_FileBinReadByte);
FILE_BUILTIN(F_FileBinWriteByte);

FILE_BUILTIN(F_FileTextOpenFromString);
FILE_BUILTIN(F_FileTextOpenRead);
FILE_BUILTIN(F_FileTextOpenWrite);
FILE_BUILTIN(F_FileTextOpenAppend);
FILE_BUILTIN(F_FileTextClose);
FILE_BUILTIN(F_FileTextReadString);
FILE_BUILTIN(F_FileTextReadReal);
FILE_BUILTIN(F_FileTextReadln);
FILE_BUILTIN(F_FileTextEof);
FILE_BUILTIN(F_FileTextEoln);
FILE_BUILTIN(F_FileTextWriteString);
FILE_BUILTIN(F_FileTextWriteReal);
FILE_BUILTIN(F_FileTextWriteln);

FILE_BUILTIN(F_FileExists);
FILE_BUILTIN(F_FileDelete);
FILE_BUILTIN(F_FileRename);
FILE_BUILTIN(F_FileCopy);
FILE_BUILTIN(F_DirectoryExists);
FILE_BUILTIN(F_DirectoryCreate);
FILE_BUILTIN(F_DirectoryDestroy);
FILE_BUILTIN(F_FileFindFirst);
FILE_BUILTIN(F_FileFindNext);
FILE_BUILTIN(F_FileFindClose);
FILE_BUILTIN(F_FileAttributes);
FILE_BUILTIN(F_FilenameName);
FILE_BUILTIN(F_FilenamePath);
FILE_BUILTIN(F_FilenameDir);
FILE_BUILTIN(F_FilenameDrive);
FILE_BUILTIN(F_FilenameExt);
FILE_BUILTIN(F_FilenameChangeExt);

FILE_BUILTIN(F_ParameterCount);
FILE_BUILTIN(F_ParameterString);
FILE_BUILTIN(F_EnvironmentGetVariable);

FILE_BUILTIN(F_IniOpenFromString);
FILE_BUILTIN(F_IniOpen);
FILE_BUILTIN(F_IniClose);
FILE_BUILTIN(F_IniReadString);
FILE_BUILTIN(F_IniReadReal);
FILE_BUILTIN(F_IniWriteString);
FILE_BUILTIN(F_IniWriteReal);
FILE_BUILTIN(F_IniKeyExists);
FILE_BUILTIN(F_IniSectionExists);
FILE_BUILTIN(F_IniKeyDelete);
FILE_BUILTIN(F_IniSectionDelete);

FILE_BUILTIN(F_ZipUnzip);
FILE_BUILTIN(F_LoadCsv);

#undef FILE_BUILTIN

// Direct entries of compiled game code.
void F_IniOpen(const char* name);
double F_IniReadReal(const char* section, const char* key, double fallback);
void F_IniWriteReal(const char* section, const char* key, double value);
// The closed ini's text (the caller frees it), or null when none was open.
char* Ini_Close();
void Ini_OpenFromString(const char* text);
// A decimal comma read as a point; 0 for null, empty or 64 characters and more.
double Text_ToRealComma(const char* text);
int32_t Parameter_Count();
// A new copy of word n, or null.
char* Parameter_String(int32_t n);
