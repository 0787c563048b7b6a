// The FUNC chunk: function names become indices in every reference; the newer layout adds code locals.
#include "runner/code_chunks.h"

#include "core/memory_manager.h"
#include "format/game_file.h"
#include "format/game_reader.h"
#include "runner/load_error.h"
#include "runner/reference_chain.h"
#include "script/builtin_table.h"
#include "script/code_tables.h"

// Turns the function names of the chunk into indices and writes each index into the code that
// refers to it. FUNC_Load picks the layout: the older one is a plain run of 12-byte records, the
// newer one a count, the records and then the local names of each code unit. FUNC_Record serves
// both, and a false from any step ends the load at once.
static const char FUNC_UNKNOWN[] = "Error on load\nUnable to find function %s\n";

static bool FUNC_Record(GameReader* r, int64_t at)
{
    const char* name;
    uint32_t count, first;
    if (!ReferenceChain_ReadRecord(r, at, &name, &count, &first))
        return false;
    int32_t index = -1;
    if (!Code_Function_Find(name, &index) || index < 0)
        LoadError_UnresolvedName(FUNC_UNKNOWN, name);
    return ReferenceChain_Patch(r, first, count, GameData_NewLayout ? 0 : 4, 32, 0, static_cast<uint32_t>(index));
}

// Per code unit: u32 n, u32 unit name, then n entries {u32, u32 local name}.
static bool FUNC_LoadLocals(GameReader* r, int64_t at)
{
    uint32_t units;
    if (!GameReader_ChunkU32(r, at, &units) || !GameReader_CountFits(r, units, at + 4, 8))
        return false;
    at += 4;
    CodeLocals_Init(static_cast<int32_t>(units));
    for (uint32_t u = 0; u < units; u++) {
        uint32_t n;
        const char* unitName;
        if (!GameReader_ChunkU32(r, at, &n) || !GameReader_ChunkText(r, at + 4, &unitName)
            || !GameReader_CountFits(r, n, at + 8, 8))
            return false;
        // Scratch array for one unit, with one slot even for a unit without locals; it is freed on
        // the failing path too.
        const char** names = static_cast<const char**>(
            MemoryManager::Alloc(sizeof(char*) * (n ? n : 1), __FILE__, __LINE__, true));
        bool ok = true;
        for (uint32_t j = 0; j < n && ok; j++)
            ok = GameReader_ChunkText(r, at + 8 + 8 * int64_t(j) + 4, &names[j]);
        if (ok)
            CodeLocals_Set(static_cast<int32_t>(u), unitName, static_cast<int32_t>(n), names);
        MemoryManager::Free(names);
        if (!ok)
            return false;
        // A unit takes 8 bytes plus 8 for each entry, so one with 3 locals moves on by 32.
        at += 8 + 8 * int64_t(n);
    }
    return true;
}

bool FUNC_Load(GameReader* r)
{
    if (!GameData_NewLayout) {
        // A tail shorter than a record is ignored: 30 bytes give records at 0 and 12.
        for (int64_t at = 0; at + 12 <= r->length; at += 12)
            if (!FUNC_Record(r, at))
                return false;
        return true;
    }
    uint32_t count;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 12))
        return false;
    for (uint32_t i = 0; i < count; i++)
        if (!FUNC_Record(r, 4 + 12 * int64_t(i)))
            return false;
    return FUNC_LoadLocals(r, 4 + 12 * int64_t(count));
}
