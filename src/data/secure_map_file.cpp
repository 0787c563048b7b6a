// Secure map files and buffers: the machine header, then the Base64 of the map's JSON text and its NUL.
#include <cstring>

#include "core/builtin_record.h"
#include "core/digest.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "data/ds_builtin_results.h"
#include "data/ds_builtins.h"
#include "data/json_convert.h"
#include "data/secure_map_header.h"
#include "os/load_save.h"
#include "script/runtime_error.h"

// The header and the Base64 text for a map index (an invalid one saves as an empty object), in a new
// memory-manager block; its length in *length.
static char* SecureMap_Compose(int32_t mapIndex, int32_t* length)
{
    char* json = Json_MapToText(mapIndex);
    int64_t jsonBytes = static_cast<int64_t>(std::strlen(json)) + 1;
    int64_t encoded = (jsonBytes + 2) / 3 * 4;
    if (SECURE_HEADER_SIZE + encoded >= INT32_MAX) {
        MemoryManager::Free(json);
        return nullptr;
    }
    char* text = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(SECURE_HEADER_SIZE + encoded + 1), __FILE__, __LINE__, false));
    SecureHeader_Build(text);
    Base64_Encode(json, static_cast<int32_t>(jsonBytes), text + SECURE_HEADER_SIZE);
    MemoryManager::Free(json);
    *length = static_cast<int32_t>(SECURE_HEADER_SIZE + encoded);
    return text;
}

static int SecureMap_Digit(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Only whole groups of the alphabet, with "=" padding at the very end.
static bool SecureMap_IsBase64(const uint8_t* text, int64_t length)
{
    if (length <= 0 || length % 4 != 0)
        return false;
    int64_t padding = text[length - 1] == '=' ? (text[length - 2] == '=' ? 2 : 1) : 0;
    for (int64_t i = 0; i < length - padding; ++i) {
        if (!SecureMap_Digit(text[i]))
            return false;
    }
    return true;
}

// The map of header + Base64 bytes: a new map index, or -1 for another machine's header, text that is
// no canonical Base64, or JSON that is no object.
static int32_t SecureMap_Open(const uint8_t* bytes, int64_t size)
{
    if (size < SECURE_HEADER_SIZE)
        return -1;
    char header[SECURE_HEADER_SIZE + 1];
    SecureHeader_Build(header);
    if (std::memcmp(bytes, header, SECURE_HEADER_SIZE) != 0)
        return -1;
    const uint8_t* body = bytes + SECURE_HEADER_SIZE;
    int64_t bodyLength = size - SECURE_HEADER_SIZE;
    if (!SecureMap_IsBase64(body, bodyLength) || bodyLength >= INT32_MAX)
        return -1;
    // A NUL-ended copy for the decoder, and room for the decoded bytes and a terminator.
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(bodyLength) + 1, __FILE__, __LINE__, false));
    std::memcpy(text, body, static_cast<size_t>(bodyLength));
    text[bodyLength] = '\0';
    int32_t capacity = static_cast<int32_t>(bodyLength / 4 * 3 + 2);
    uint8_t* decoded = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    int32_t n = Base64_Decode(text, capacity, decoded, true);
    decoded[n < capacity ? n : capacity - 1] = '\0';
    MemoryManager::Free(text);
    int32_t map = Json_TextToMap(reinterpret_cast<const char*>(decoded), -1);
    MemoryManager::Free(decoded);
    return map;
}

// 0 when the file was written, -1 when it was not. No index error: an invalid map saves as { }.
void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    int32_t mapIndex = ZyGetInt32(args, 0);
    const char* name = ZyGetString(args, 1);
    int32_t length = 0;
    char* text = SecureMap_Compose(mapIndex, &length);
    if (text && name && LoadSave_WriteSaveFile(name, text, length))
        BuiltinResult_Real(result, 0);
    MemoryManager::Free(text);
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    const char* name = ZyGetString(args, 0);
    int64_t size = 0;
    uint8_t* bytes = name ? LoadSave_ReadSaveFile(name, &size) : nullptr;
    if (!bytes)
        return;
    BuiltinResult_Real(result, SecureMap_Open(bytes, size));
    MemoryManager::Free(bytes);
}

// Written as buffer text at the buffer's position.
void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    int32_t mapIndex = ZyGetInt32(args, 0);
    int32_t bufferIndex = ZyGetInt32(args, 1);
    IBuffer* buffer = Buffer_GetOrError(bufferIndex);
    if (!buffer)
        return;
    int32_t length = 0;
    char* text = SecureMap_Compose(mapIndex, &length);
    if (text)
        BuiltinResult_Real(result, buffer->WriteText(text, length));
    MemoryManager::Free(text);
}

// Read from the buffer's position to its end; a missing buffer is -1 without an error.
void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    IBuffer* buffer = Buffer_Get(ZyGetInt32(args, 0));
    if (!buffer || buffer->Remaining() < SECURE_HEADER_SIZE)
        return;
    int32_t size = buffer->Remaining();
    uint8_t* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
    int32_t n = buffer->ReadBytes(bytes, 1, size);
    BuiltinResult_Real(result, SecureMap_Open(bytes, n));
    MemoryManager::Free(bytes);
}
