// Registration of the buffer builtins, in the family's order; gpu/ registers its surface and vertex-buffer
// rows between the two parts.
#include "data/buffer_builtins.h"
#include "data/data_setup.h"
#include "script/builtin_table.h"

// Adds the buffer builtins to the script function table, one row each: the script name, the
// handler and the argument count. The rows come in two functions, the general set and the
// compression pair, so that the caller can run other registrations between them. Both hold nothing
// but table calls and keep no state of their own. A count that differs from what the handler reads
// would still compile, so name, handler and count must be changed together.
void Buffer_RegisterFunctions()
{
    // The three arguments are those of Buffer_New: size, type and alignment.
    Code_Function_Add("buffer_create", F_BufferCreate, 3, false);
    Code_Function_Add("buffer_delete", F_BufferDelete, 1, false);
    Code_Function_Add("buffer_write", F_BufferWriteValue, 3, false);
    Code_Function_Add("buffer_read", F_BufferRead, 2, false);
    // Poke and peek count one argument more than write and read, for the explicit offset that
    // replaces the buffer's current position.
    Code_Function_Add("buffer_poke", F_BufferPoke, 4, false);
    Code_Function_Add("buffer_peek", F_BufferPeek, 3, false);
    Code_Function_Add("buffer_seek", F_BufferSeek, 3, false);
    Code_Function_Add("buffer_save", F_BufferSave, 2, false);
    // The _ext form adds an offset and a size to the two arguments of buffer_save.
    Code_Function_Add("buffer_save_ext", F_BufferSaveExt, 4, false);
    Code_Function_Add("buffer_load", F_BufferLoad, 1, false);
    Code_Function_Add("buffer_load_ext", F_BufferLoadExt, 3, false);
    Code_Function_Add("buffer_load_partial", F_BufferLoadPartial, 5, false);
    Code_Function_Add("buffer_save_async", F_BufferSaveAsync, 4, false);
    Code_Function_Add("buffer_load_async", F_BufferLoadAsync, 4, false);
    // Begin, end and option have separate rows, and end takes no arguments, so the open group is
    // not named by the script when it closes.
    Code_Function_Add("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, false);
    Code_Function_Add("buffer_async_group_end", F_BufferAsyncGroupEnd, 0, false);
    Code_Function_Add("buffer_async_group_option", F_BufferAsyncGroupOption, 2, false);
    Code_Function_Add("buffer_copy", F_BufferCopy, 5, false);
    Code_Function_Add("buffer_exists", F_BufferExists, 1, false);
    Code_Function_Add("buffer_get_type", F_BufferGetType, 1, false);
    Code_Function_Add("buffer_get_alignment", F_BufferGetAlignment, 1, false);
    Code_Function_Add("buffer_fill", F_BufferFill, 5, false);
    Code_Function_Add("buffer_get_size", F_BufferGetSize, 1, false);
    Code_Function_Add("buffer_tell", F_BufferTell, 1, false);
    Code_Function_Add("buffer_resize", F_BufferResize, 2, false);
    // The three digests share one shape: buffer, offset and size.
    Code_Function_Add("buffer_md5", F_BufferMD5, 3, false);
    Code_Function_Add("buffer_sha1", F_BufferSHA1, 3, false);
    Code_Function_Add("buffer_crc32", F_BufferCRC32, 3, false);
    Code_Function_Add("buffer_base64_encode", F_BufferBase64Encode, 3, false);
    Code_Function_Add("buffer_base64_decode", F_BufferBase64Decode, 1, false);
    Code_Function_Add("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, false);
    Code_Function_Add("buffer_sizeof", F_BufferSizeof, 1, false);
    Code_Function_Add("buffer_get_address", F_BufferGetAddress, 1, false);
}

void Buffer_RegisterCompressFunctions()
{
    // Compression takes a region (buffer, offset, size), while decompression takes just the
    // buffer.
    Code_Function_Add("buffer_compress", F_BufferCompress, 3, false);
    Code_Function_Add("buffer_decompress", F_BufferDecompress, 1, false);
}
