// The buffer builtins that scripts call by name.
#pragma once

// Declares the functions behind the buffer calls of scripts, all with one signature so that they
// can be called alike. CInstance and RValue appear only as pointers and references, so forward
// declarations are enough and no other header is pulled in.
class CInstance;
struct RValue;

// The definitions ignore argc and read args by fixed index, so the caller must supply every
// argument a function uses. The macro is undefined again below to keep it out of including files.
#define BUFFER_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

BUFFER_BUILTIN(F_BufferCreate);
BUFFER_BUILTIN(F_BufferDelete);
BUFFER_BUILTIN(F_BufferWriteValue);
BUFFER_BUILTIN(F_BufferRead);
BUFFER_BUILTIN(F_BufferPoke);
BUFFER_BUILTIN(F_BufferPeek);
BUFFER_BUILTIN(F_BufferSeek);
BUFFER_BUILTIN(F_BufferSave);
BUFFER_BUILTIN(F_BufferSaveExt);
BUFFER_BUILTIN(F_BufferLoad);
BUFFER_BUILTIN(F_BufferLoadExt);
BUFFER_BUILTIN(F_BufferLoadPartial);
BUFFER_BUILTIN(F_BufferSaveAsync);
BUFFER_BUILTIN(F_BufferLoadAsync);
BUFFER_BUILTIN(F_BufferAsyncGroupBegin);
BUFFER_BUILTIN(F_BufferAsyncGroupEnd);
BUFFER_BUILTIN(F_BufferAsyncGroupOption);
BUFFER_BUILTIN(F_BufferCopy);
BUFFER_BUILTIN(F_BufferExists);
BUFFER_BUILTIN(F_BufferGetType);
BUFFER_BUILTIN(F_BufferGetAlignment);
BUFFER_BUILTIN(F_BufferFill);
BUFFER_BUILTIN(F_BufferGetSize);
BUFFER_BUILTIN(F_BufferTell);
BUFFER_BUILTIN(F_BufferResize);
BUFFER_BUILTIN(F_BufferMD5);
BUFFER_BUILTIN(F_BufferSHA1);
BUFFER_BUILTIN(F_BufferCRC32);
BUFFER_BUILTIN(F_BufferBase64Encode);
BUFFER_BUILTIN(F_BufferBase64Decode);
BUFFER_BUILTIN(F_BufferBase64DecodeExt);
BUFFER_BUILTIN(F_BufferSizeof);
BUFFER_BUILTIN(F_BufferGetAddress);
BUFFER_BUILTIN(F_BufferCompress);
BUFFER_BUILTIN(F_BufferDecompress);

#undef BUFFER_BUILTIN
