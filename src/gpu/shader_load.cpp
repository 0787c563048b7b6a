// The shader table's "SHDR" chunk reader.

#include "core/console.h"
#include "core/memory_manager.h"
#include "format/game_reader.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"

// Reads the shader chunk into the shader table: SHDR_Load empties the table, walks the chunk's
// offset list and has SHDR_ReadRecord parse, create and compile each shader. A record is a run of
// 32-bit words addressed by index, and the words after the attribute names shift with their count.
// Malformed data stops the load with false, whereas a shader that fails to compile stays in the
// table with an error text.
static bool SHDR_Word(GameReader* r, int64_t record, int64_t word, uint32_t* out)
{
    return GameReader_U32(r, record + word * 4, out);
}

// A text offset of the record; 0 gives none.
static bool SHDR_TextWord(GameReader* r, int64_t record, int64_t word, const char** out)
{
    uint32_t offset = 0;
    return SHDR_Word(r, record, word, &offset) && GameReader_Text(r, offset, out);
}

// A blob offset; with a size it must lie inside the file with all its bytes.
static bool SHDR_Blob(GameReader* r, uint32_t offset, int64_t size, const uint8_t** out)
{
    *out = nullptr;
    if (offset == 0)
        return true;
    // A size of zero or less still requires the first byte to lie inside the file.
    if (!GameReader_Check(r, offset, size > 0 ? size : 1))
        return false;
    *out = r->file + offset;
    return true;
}

static bool SHDR_ReadRecord(GameReader* r, int64_t record)
{
    const char* name = nullptr;
    uint32_t typeWord = 0, n = 0;
    const char* sources[8] = {};
    if (!SHDR_TextWord(r, record, 0, &name) || !SHDR_Word(r, record, 1, &typeWord))
        return false;
    for (int32_t i = 0; i < 8; i++)
        if (!SHDR_TextWord(r, record, 2 + i, &sources[i]))
            return false;
    // The names start at word 11, byte 44. Checking their extent in 64 bits before allocating
    // stops a damaged count from wrapping or asking for a huge block.
    if (!SHDR_Word(r, record, 10, &n) || !GameReader_Check(r, record + 44, int64_t(n) * 4))
        return false;
    const char** names = nullptr;
    if (n > 0)
        names = static_cast<const char**>(MemoryManager::Alloc(sizeof(const char*) * n, __FILE__, __LINE__, true));
    bool ok = true;
    for (uint32_t i = 0; ok && i < n; i++)
        ok = SHDR_TextWord(r, record, 11 + i, &names[i]);
    const uint8_t* blobs[6] = {};
    int32_t sizes[4] = {};
    uint32_t version = 0;
    // The blob words exist only when the type word's top bit is set. With n = 2 the version is
    // word 13, four offset and size pairs fill words 14 to 21, and versions other than 1 add
    // offsets at 22 and 24.
    if (ok && (typeWord & 0x80000000u) && (ok = SHDR_Word(r, record, 11 + n, &version)) && int32_t(version) > 0) {
        for (int32_t i = 0; ok && i < 4; i++) {
            uint32_t offset = 0, size = 0;
            ok = SHDR_Word(r, record, 12 + n + 2 * i, &offset) && SHDR_Word(r, record, 13 + n + 2 * i, &size)
                 && SHDR_Blob(r, offset, int32_t(size), &blobs[i]);
            sizes[i] = int32_t(size);
        }
        for (int32_t i = 0; ok && version != 1 && i < 2; i++) {
            uint32_t offset = 0;
            ok = SHDR_Word(r, record, 20 + n + 2 * i, &offset) && SHDR_Blob(r, offset, 0, &blobs[4 + i]);
        }
    }
    if (ok) {
        Shader* s = Shader_Create(name, typeWord, sources, blobs, sizes, int32_t(n), names);
        // A null error would read as compiled, so a failure without a message gets one here.
        if (!Shader_Load(s) && s->error == nullptr) {
            g_pLogConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                name != nullptr ? name : "");
            static const char INVALID[] = "Invalid shader";
            s->error = static_cast<char*>(MemoryManager::Alloc(sizeof INVALID, __FILE__, __LINE__, false));
            for (size_t i = 0; i < sizeof INVALID; i++)
                s->error[i] = INVALID[i];
        }
    }
    // The array is temporary on both paths; a null one means n was 0.
    MemoryManager::Free(names);
    return ok;
}

bool SHDR_Load(GameReader* r)
{
    Shader_FreeAll();
    uint32_t count = 0;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = 0;
        if (!GameReader_ChunkU32(r, 4 + int64_t(i) * 4, &offset))
            return false;
        // A zero offset is an empty entry and is skipped.
        if (offset != 0 && !SHDR_ReadRecord(r, offset))
            return false;
    }
    return true;
}
