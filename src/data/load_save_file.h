// Files by the names scripts give. LoadSaveFile: a file handle over a byte buffer; opening reads the whole
// file, closing a writable handle saves it into the save area in one piece, and nothing touches the disk
// in between.
#pragma once
#include <cstddef>
#include <cstdint>

class IBuffer;

struct LoadSaveFile {
    IBuffer* buffer; // growing, alignment 1; its position is the handle's position
    int64_t length;  // bytes that hold data: the loaded length, grown by writes; saved on close
    char* path;      // the name given at open, kept only for writable handles
    bool text;
    bool writable;
};

// Mode letters anywhere in the text: 'r' or 'a' read the whole file, from the bundle first, else the
// save area; 'w', 'a' or '+' make the handle writable ('a' starts at the end); 't' skips a leading
// EF BB BF. Null when the mode only reads and the file is nowhere.
LoadSaveFile* LoadSave_fopen(const char* name, const char* mode);
// As LoadSave_fopen, with the file's bytes already read by the caller (null: no file); the bytes are
// copied. Writable handles save under name.
LoadSaveFile* LoadSaveFile_fopenBytes(const uint8_t* bytes, int64_t count, const char* name, const char* mode);
// Saves a writable handle, then frees it; false when the save failed (the handle is freed all the same).
bool LoadSave_fclose(LoadSaveFile* file);
int32_t LoadSave_ftell(const LoadSaveFile* file);
// origin 0 start, 1 current, 2 end; any other moves nothing. The position after (never below 0).
int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin);
bool LoadSave_feof(const LoadSaveFile* file);
// At the end, or on a CR or LF byte; the position does not move.
bool LoadSave_feoln(const LoadSaveFile* file);
// The byte as a signed 8-bit character (0xFF too reads as -1); at or past the end -1, and the position
// still moves on by one.
int32_t LoadSave_fgetc(LoadSaveFile* file);
// Skips white space, then parses a number from at most the next 1,023 bytes; the bytes consumed
// (0 when nothing parsed, *out then 0).
int32_t LoadSave_freadreal(LoadSaveFile* file, double* out);
int32_t LoadSave_fread(void* destination, int32_t elementSize, int32_t count, LoadSaveFile* file);
int32_t LoadSave_fwrite(const void* source, int32_t elementSize, int32_t count, LoadSaveFile* file);
// Writes text with every LF not preceded by CR stored as CR LF; the bytes written.
int32_t LoadSave_fputs(LoadSaveFile* file, const char* text);

// Reading a file by the name a script gives: the save area's copy first, else the bundle's.
// The whole file, memory-manager owned; null when neither place has it or it cannot be read.
uint8_t* SaveOrBundle_Read(const char* name, int64_t* length);
// As above, and the path it was found at; false, with nothing read, when neither place has it.
bool SaveOrBundle_Find(const char* name, char* path, size_t pathSize, uint8_t** bytes, int64_t* length);
