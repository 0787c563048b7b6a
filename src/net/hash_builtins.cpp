// MD5 and SHA-1 digests of text and files, and Base64 coding of text, as script builtins.
#include "net/hash_builtins.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/digest.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/load_save_file.h"
#include "os/load_save.h"
#include "script/builtin_table.h"

namespace {

// One digest engine behind both families, so the text and file paths are written once.
struct Digest {
    bool sha1;
    MD5Context md5;
    SHA1Context sha;
};

void Digest_Init(Digest* d, bool sha1)
{
    d->sha1 = sha1;
    if (sha1)
        SHA1_Init(&d->sha);
    else
        MD5_Init(&d->md5);
}

// Feeds any length, in pieces the engines' 32-bit lengths can hold.
void Digest_Update(Digest* d, const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        uint32_t piece = length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        if (d->sha1)
            SHA1_Update(&d->sha, bytes, piece);
        else
            MD5_Update(&d->md5, bytes, piece);
        bytes += piece;
        length -= piece;
    }
}

void Digest_Result(Digest* d, RValue* result)
{
    char text[48];
    if (d->sha1) {
        SHA1_Final(&d->sha);
        for (int i = 0; i < 5; i++)
            snprintf(text + i * 8, 9, "%08x", d->sha.state[i]);
    } else {
        MD5_Final(&d->md5);
        for (int i = 0; i < 16; i++)
            snprintf(text + i * 2, 3, "%02x", d->md5.digest[i]);
    }
    RValue_SetString(result, text);
}

void DigestText(RValue& result, const RValue* args, bool sha1)
{
    const char* text = ZyGetString(args, 0);
    Digest d;
    Digest_Init(&d, sha1);
    Digest_Update(&d, text, strlen(text));
    Digest_Result(&d, &result);
}

// One 16-bit unit per code point, one more for each above 0xFFFF.
size_t Utf8_CountUnits16(const char* text)
{
    size_t units = 0;
    for (const char* p = text;;) {
        uint32_t c = Utf8_Decode(&p);
        if (c == 0)
            return units;
        units += c > 0xFFFF ? 2 : 1;
    }
}

// Writes the units and a terminating zero unit; a code point above 0xFFFF gives its low 16 bits, then
// the rest (not a surrogate pair). How many units, the zero left out.
size_t Utf8_ToUnits16(const char* text, uint16_t* out)
{
    size_t at = 0;
    for (const char* p = text;;) {
        uint32_t c = Utf8_Decode(&p);
        if (c == 0)
            break;
        out[at++] = static_cast<uint16_t>(c);
        if (c > 0xFFFF)
            out[at++] = static_cast<uint16_t>(c >> 16);
    }
    out[at] = 0;
    return at;
}

// The digest of the text's 16-bit unit form, little-endian like the host.
void DigestUnits(RValue& result, const RValue* args, bool sha1)
{
    const char* text = ZyGetString(args, 0);
    size_t units = Utf8_CountUnits16(text);
    auto* bytes = static_cast<uint16_t*>(MemoryManager::Alloc((units + 1) * 2, __FILE__, __LINE__, false));
    size_t at = Utf8_ToUnits16(text, bytes) * 2;
    Digest d;
    Digest_Init(&d, sha1);
    Digest_Update(&d, bytes, at);
    MemoryManager::Free(bytes);
    Digest_Result(&d, &result);
}

// Streams a save-area file; false when it cannot be opened or reads short, so no partial digest is given.
bool DigestSaveFile(Digest* d, const char* name)
{
    char path[2048];
    LoadSave_ResolveSavePath(path, sizeof(path), name);
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    bool whole = fseeko(file, 0, SEEK_END) == 0;
    off_t size = whole ? ftello(file) : -1;
    whole = whole && size >= 0 && fseeko(file, 0, SEEK_SET) == 0;
    uint8_t chunk[2048];
    while (whole && size > 0) {
        size_t want = size > static_cast<off_t>(sizeof(chunk)) ? sizeof(chunk) : static_cast<size_t>(size);
        size_t got = fread(chunk, 1, want, file);
        Digest_Update(d, chunk, got);
        if (got != want)
            whole = false;
        size -= static_cast<off_t>(got);
    }
    fclose(file);
    return whole;
}

bool DigestBundleFile(Digest* d, const char* name)
{
    // The handle layer resolves the name under the bundle itself and holds the whole file.
    LoadSaveFile* file = LoadSave_fopen(name, "rb");
    if (!file)
        return false;
    Digest_Update(d, file->buffer->m_data, static_cast<size_t>(file->length));
    LoadSave_fclose(file);
    return true;
}

void DigestFile(RValue& result, const RValue* args, bool sha1)
{
    const char* name = ZyGetString(args, 0);
    Digest d;
    Digest_Init(&d, sha1);
    bool done;
    if (LoadSave_SaveFileExists(name))
        done = DigestSaveFile(&d, name);
    else
        done = LoadSave_BundleFileExists(name) && DigestBundleFile(&d, name);
    if (done)
        Digest_Result(&d, &result);
    else
        RValue_SetString(&result, "");
}

void F_Md5StringUtf8(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestText(result, args, false); }
void F_Md5StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestUnits(result, args, false); }
void F_Md5File(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestFile(result, args, false); }
void F_Sha1StringUtf8(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestText(result, args, true); }
void F_Sha1StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestUnits(result, args, true); }
void F_Sha1File(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestFile(result, args, true); }

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = ZyGetString(args, 0);
    size_t length = strlen(text);
    char* out = static_cast<char*>(MemoryManager::Alloc((length + 2) / 3 * 4 + 1, __FILE__, __LINE__, false));
    out[0] = '\0';
    // Whole groups of three bytes per piece keep the coder's 32-bit count in range.
    const size_t piece = 3u * 0x10000000u;
    size_t written = 0;
    for (size_t at = 0; at < length; at += piece) {
        size_t count = length - at < piece ? length - at : piece;
        Base64_Encode(text + at, static_cast<int32_t>(count), out + written);
        written += (count + 2) / 3 * 4;
    }
    RValue_SetString(&result, out);
    MemoryManager::Free(out);
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = ZyGetString(args, 0);
    size_t capacity = strlen(text) / 4 * 3 + 4;
    if (capacity > INT32_MAX)
        capacity = INT32_MAX;
    uint8_t* out = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    int32_t count = Base64_Decode(text, static_cast<int32_t>(capacity), out, true);
    out[count < static_cast<int32_t>(capacity) ? count : capacity - 1] = '\0';
    RValue_SetString(&result, reinterpret_cast<const char*>(out));
    MemoryManager::Free(out);
}

} // namespace

void HashBuiltins_Register()
{
    Code_Function_Add("md5_string_utf8", F_Md5StringUtf8, 1, false);
    Code_Function_Add("md5_string_unicode", F_Md5StringUnicode, 1, false);
    Code_Function_Add("md5_file", F_Md5File, 1, false);
    Code_Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1, false);
    Code_Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1, false);
    Code_Function_Add("sha1_file", F_Sha1File, 1, false);
    Code_Function_Add("base64_encode", F_Base64Encode, 1, false);
    Code_Function_Add("base64_decode", F_Base64Decode, 1, false);
}
