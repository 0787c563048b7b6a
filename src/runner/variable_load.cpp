// The VARI chunk: variable names get ids and every reference to them is patched.
#include "runner/code_chunks.h"

#include <cstring>

#include "core/console.h"
#include "format/game_file.h"
#include "format/game_reader.h"
#include "runner/load_error.h"
#include "runner/reference_chain.h"
#include "script/code_variable.h"

// Walks the chunk's variable records, obtains an id for each name and hands that id to the
// reference chain patcher along with the record's first reference and count. VARI_Load turns away
// short chunks, then picks one of two record layouts by GameData_NewLayout. The newer layout has a
// header of three counts that must reach Code_Variable_Init before any name is registered. A
// failed read or patch stops the walk at that record, and the records before it stay patched.
static const char VARI_UNKNOWN[] = "Error on load\nUnable to find variable %s\n";
static constexpr int32_t VARI_ARGUMENTS_ID = 10000000;
static constexpr uint32_t VARI_KEEP_BITS = 0xF8000000u;

static bool VARI_LoadOlder(GameReader* r)
{
    // Steps over whole 12-byte records: a 40-byte chunk gives records at 0, 12 and 24, and the
    // last 4 bytes are ignored.
    for (int64_t at = 0; at + 12 <= r->length; at += 12) {
        const char* name;
        uint32_t count, first;
        if (!ReferenceChain_ReadRecord(r, at, &name, &count, &first))
            return false;
        int32_t id = Code_Variable_Add(name);
        if (id < 0)
            LoadError_UnresolvedName(VARI_UNKNOWN, name);
        if (!ReferenceChain_Patch(r, first, count, 4, 29, VARI_KEEP_BITS, static_cast<uint32_t>(id)))
            return false;
    }
    return true;
}

static bool VARI_LoadNewer(GameReader* r)
{
    uint32_t globals, instances, locals;
    if (!GameReader_ChunkU32(r, 0, &globals) || !GameReader_ChunkU32(r, 4, &instances)
        || !GameReader_ChunkU32(r, 8, &locals))
        return false;
    // Each count sizes a table: one larger than the chunk's bytes cannot be genuine.
    uint64_t limit = static_cast<uint64_t>(r->length);
    if (globals > limit || instances > limit || locals > limit)
        return GameReader_Fault(r, r->chunk);
    // Replaced before the init call and the log line, so a stored 0 reaches both as 2.
    if (instances == 0)
        instances = 2;
    Code_Variable_Init(int32_t(globals), int32_t(instances), int32_t(locals));
    g_pStartupConsole->Output("got %d global variables\n", int32_t(globals));
    g_pStartupConsole->Output("got %d instance variables\n", int32_t(instances));
    g_pStartupConsole->Output("got %d local variables\n", int32_t(locals));
    // Registered ahead of the records, so the name has its fixed id even when no record mentions
    // it.
    if (GameData_ScriptObjects)
        Code_Variable_Register("arguments", -1, VARI_ARGUMENTS_ID);
    for (int64_t at = 12; at + 20 <= r->length; at += 20) {
        const char* name;
        int32_t instanceType, varId;
        uint32_t count, first, nameOffset;
        if (!GameReader_ChunkU32(r, at, &nameOffset))
            return false;
        // A zero name offset ends the table early and still counts as success; testing it first
        // keeps it from being read as text.
        if (nameOffset == 0)
            break;
        if (!GameReader_ChunkText(r, at, &name) || !GameReader_ChunkI32(r, at + 4, &instanceType)
            || !GameReader_ChunkI32(r, at + 8, &varId) || !GameReader_ChunkU32(r, at + 12, &count)
            || !GameReader_ChunkU32(r, at + 16, &first))
            return false;
        int32_t id;
        // For varId -6 the record's own instanceType is ignored: "arguments" repeats the fixed
        // registration above, other names go in under -6.
        if (varId == -6) {
            bool arguments = GameData_ScriptObjects && std::strcmp(name, "arguments") == 0;
            id = arguments ? Code_Variable_Register(name, -1, VARI_ARGUMENTS_ID) : Code_Variable_Register(name, -6, -6);
        } else {
            id = Code_Variable_Register(name, instanceType, varId);
        }
        if (id < 0)
            LoadError_UnresolvedName(VARI_UNKNOWN, name);
        if (!ReferenceChain_Patch(r, first, count, 4, 28, VARI_KEEP_BITS, static_cast<uint32_t>(id)))
            return false;
    }
    return true;
}

bool VARI_Load(GameReader* r)
{
    // 32 bytes is the newer layout's 12-byte header plus one 20-byte record.
    if (r->length <= 31) {
        Code_Variable_Init(0, 0, 0);
        return false;
    }
    bool ok = GameData_NewLayout ? VARI_LoadNewer(r) : VARI_LoadOlder(r);
    return ok && !r->failed;
}
