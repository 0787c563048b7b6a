// The container checks, the header pass and the main pass with its table of chunk readers.
#include "draw/draw_setup.h"
#include "room/room_setup.h"
#include "runner/game_data.h"

#include <cstring>

#include "anim/anim_setup.h"
#include "audio/audio_setup.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "sprite/sprite_table.h"
#include "gpu/camera.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "instance/object_table.h"
#include "instance/path_table.h"
#include "object/object_setup.h"
#include "particles/particles_setup.h"
#include "runner/asset_lookup.h"
#include "runner/code_chunks.h"
#include "extension/extension_setup.h"
#include "format/game_file.h"
#include "runner/game_header.h"
#include "runner/game_options.h"
#include "format/game_reader.h"
#include "script/code_tables.h"
#include "runner/language.h"
#include "runner/options_load.h"
#include "runner/room_switch.h"
#include "runner/tag_manager.h"
#include "script/code_variable.h"
#include "script/script.h"

// Loads a game file in two passes over its chunks and later takes the loaded data down again.
// Runner_ReadHeader goes first: it reads the header, checks the strings, loads the variables and
// records chunk positions and damage in g_GameFileState. LoadGameData then empties the asset
// tables, creates the global object if there is none, and hands each non-empty chunk to its
// loader. It depends on the first pass, because it refuses a damaged file and skips the string and
// variable chunks as already taken. The ChunkWalk_Free functions release what was loaded, and
// ChunkWalk_ForgetFile clears the recorded state.
GameFileState g_GameFileState = {-1, 0, false, -1, 0, false, false, -1, 0};

static bool Walk_IsHeader(uint32_t id)
{
    return id == ChunkId("GEN8") || id == ChunkId("GEN7") || id == ChunkId("GENL");
}

// The STRG table: each entry {u32 length, text, NUL} inside the file.
static bool Walk_CheckStrings(GameReader* r)
{
    uint32_t count;
    // The count is checked against the chunk before the loop relies on it.
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record, length;
        uint8_t end;
        // Entry i has its offset at 4 + 4 * i, so entry 2 is read at byte 12. The 64-bit index
        // keeps the product from wrapping for large counts.
        if (!GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &record))
            return false;
        // A zero offset is an accepted empty entry.
        if (record == 0)
            continue;
        // The extra byte in the check is the NUL. A record at 200 with length 5 has its text at
        // 204 to 208 and the NUL at 209. Widening the length to 64 bits keeps the + 1 from
        // wrapping.
        if (!GameReader_U32(r, record, &length) || !GameReader_Check(r, record + 4, int64_t(length) + 1)
            || !GameReader_U8(r, record + 4 + int64_t(length), &end))
            return false;
        if (end != 0)
            return GameReader_Fault(r, record + 4 + int64_t(length));
    }
    // Published only once every entry has passed, so a bad table is never handed to the string
    // lookups.
    g_GameFileState.stringTable = r->chunk;
    g_GameFileState.stringCount = count;
    CodeStrings_SetTable(r->file, r->chunk, count);
    return true;
}

static void Header_Visit(GameReader* r, void* context)
{
    (void)context;
    // An empty chunk counts as absent, so an empty header chunk does not satisfy the header check
    // in Runner_ReadHeader.
    if (r->length == 0)
        return;
    GameFileState& s = g_GameFileState;
    if (Walk_IsHeader(r->chunkId)) {
        // A second header would register every builtin again.
        if (s.headerRead) {
            // The chunk's id lies 8 bytes before its data, so the fault points at the start of the
            // second header.
            GameReader_Fault(r, r->chunk - 8);
            return;
        }
        g_pStartupConsole->Output("Get Header Information\n");
        s.headerRead = GEN8_ReadHeader(r);
    } else if (r->chunkId == ChunkId("CODE")) {
        g_pStartupConsole->Output("Code_Load()\n");
        // Only the presence of code is noted here; CODE_Load runs in the main pass.
        s.hasCode = true;
    } else if (r->chunkId == ChunkId("STRG")) {
        g_pStartupConsole->Output("ID_STRG\n");
        Walk_CheckStrings(r);
    } else if (r->chunkId == ChunkId("TXTR")) {
        // The position is kept so that ChunkWalk_DecodeTexturesAhead can go straight to the
        // textures without a walk.
        s.textureChunk = r->chunk;
        s.textureLength = r->length;
    } else if (r->chunkId == ChunkId("VARI")) {
        g_pStartupConsole->Output("VARI_Load()\n");
        VARI_Load(r);
        s.variChunk = r->chunk;
        // The length in whole 4-byte words: 30 bytes give 7.
        s.variWords = r->length / 4;
    }
}

void Runner_ReadHeader(uint8_t* data, int64_t size)
{
    // Starts from a blank state so that nothing recorded for an earlier file survives, above all
    // headerRead, which would make the new file's header look like a second one.
    g_GameFileState = GameFileState{-1, 0, false, -1, 0, false, false, -1, 0};
    GameReader r;
    GameReader_Init(&r, data, size);
    // A complete walk without a header is a fault too. GEN8 is set as the current chunk first, so
    // the fault concerns the missing header and not the last chunk visited. If the walk itself
    // failed, its own fault stands.
    if (GameReader_WalkChunks(&r, Header_Visit, nullptr) && !g_GameFileState.headerRead) {
        GameReader_SetChunk(&r, ChunkId("GEN8"), size, 0);
        GameReader_Fault(&r, size);
    }
    // This flag later stops both the early texture decoding and the main pass.
    g_GameFileState.damaged = r.failed;
}

void ChunkWalk_DecodeTexturesAhead(uint8_t* data, int64_t size)
{
    // Needs Runner_ReadHeader to have run on the same data. A negative position means it met no
    // texture chunk with content.
    if (g_GameFileState.damaged || g_GameFileState.textureChunk < 0)
        return;
    GameReader r;
    GameReader_Init(&r, data, size);
    GameReader_SetChunk(&r, ChunkId("TXTR"), g_GameFileState.textureChunk, g_GameFileState.textureLength);
    Texture_DecodeAhead(&r);
}

// The outcome of one main pass. It tracks the header separately because headerRead in
// g_GameFileState is already true from the first pass.
struct MainWalk {
    bool success;
    bool headerSeen;
};

static void Main_Dispatch(GameReader* r, MainWalk* walk)
{
    uint32_t id = r->chunkId;
    if (Walk_IsHeader(id)) {
        if (walk->headerSeen) {
            GameReader_Fault(r, r->chunk - 8);
            return;
        }
        walk->headerSeen = true;
        // GEN8 gives 800, GEN7 and GENL give 700. The number is set before GEN8_Load runs.
        g_GameHeader.formatNumber = id == ChunkId("GEN8") ? 800 : 700;
        GEN8_Load(r);
    } else if (id == ChunkId("OPTN")) {
        OPTN_Load(r);
    } else if (id == ChunkId("LANG")) {
        Language_Load(r);
    } else if (id == ChunkId("EXTN")) {
        Extension_Load(r);
    } else if (id == ChunkId("SOND")) {
        Audio_Load(r);
    } else if (id == ChunkId("AGRP")) {
        // Group data is skipped when audio is off, although the sound chunk above is loaded
        // regardless.
        if (g_GameOptions.audioOn)
            AudioGroup_Load(r);
    } else if (id == ChunkId("SPRT")) {
        Sprite_Load(r);
    } else if (id == ChunkId("BGND")) {
        Background_Load(r);
    } else if (id == ChunkId("PATH")) {
        Path_LoadChunk(r);
    } else if (id == ChunkId("SCPT")) {
        Script_Load(r);
    } else if (id == ChunkId("GLOB")) {
        GLOB_Load(r);
    } else if (id == ChunkId("GMEN")) {
        GMEN_Load(r);
    } else if (id == ChunkId("SHDR")) {
        SHDR_Load(r);
    } else if (id == ChunkId("FONT")) {
        Font_Load(r);
    } else if (id == ChunkId("TMLN")) {
        TimeLine_Load(r);
    } else if (id == ChunkId("OBJT")) {
        OBJT_Load(r);
    } else if (id == ChunkId("ROOM")) {
        Room_Load(r);
    } else if (id == ChunkId("TPAG")) {
        TPAG_Remember(r);
    } else if (id == ChunkId("CODE")) {
        CODE_Load(r);
    } else if (id == ChunkId("FUNC")) {
        FUNC_Load(r);
    } else if (id == ChunkId("TXTR")) {
        Texture_Load(r);
    } else if (id == ChunkId("AUDO")) {
        Audio_WAVs(r, 0);
    } else if (id == ChunkId("EMBI")) {
        EmbeddedTPE_Load(r);
        // Looks the shape images up again now that the embedded images have been loaded.
        Particle_FindShapeImages();
    } else if (id == ChunkId("TGIN")) {
        TextureGroup_Load(r);
    } else if (id == ChunkId("ACRV")) {
        AnimCurve_Load(r);
    } else if (id == ChunkId("SEQN")) {
        Sequence_Load(r);
    } else if (id == ChunkId("TAGS")) {
        TagManager_Load(r);
    } else if (id == ChunkId("STRG") || id == ChunkId("VARI") || id == ChunkId("DAFL") || id == ChunkId("STAT")
               || id == ChunkId("HELP") || id == ChunkId("PSPS") || id == ChunkId("RASP")) {
        // taken by the header pass, or carrying nothing the runner uses
    } else if (id == ChunkId("NINE")) {
        // Logged only: this chunk does not make the load fail, unlike an unknown one.
        g_pLogConsole->Output("Nine-slice resource type not handled yet\n");
    } else {
        g_pLogConsole->Output("unknown Chunk %.4s:%d\n", reinterpret_cast<const char*>(r->file + r->chunk - 8),
                              static_cast<int32_t>(id));
        // Clears the flag without raising a reader fault; LoadGameData combines it with the result
        // of the walk.
        walk->success = false;
    }
}

static void Main_Visit(GameReader* r, void* context)
{
    // A chunk id is four bytes with no terminator, so it is copied and closed with a NUL before
    // printing.
    char name[5];
    std::memcpy(name, r->file + r->chunk - 8, 4);
    name[4] = 0;
    g_pStartupConsole->Output("Process Chunk: %s   %d\n", name, static_cast<int32_t>(r->length));
    Debug_BeginScope(name);
    // Empty chunks are logged but not dispatched, so an empty chunk with an unknown id does not
    // fail the load.
    if (r->length != 0)
        Main_Dispatch(r, static_cast<MainWalk*>(context));
    Debug_EndScope();
}

static void Main_ResetTables()
{
    Sprite_Init();
    Background_Free();
    Path_FreeAll();
    Script_Init();
    Font_Init();
    TimeLine_Init();
    Object_FreeAll();
    Run_FreeRoomRecords();
    Room_Init();
    // Sequences, instances and curves of an earlier game: a load fills slots by index.
    SequenceManager_FreeAll();
    Option_ResetDefaults();
    Texture_Reset();
    TagManager_Free();
    Language_Free();
    Extension_Free();
    // The default camera is set up after the clear, so that the clear cannot take it away again.
    if (GameData_NewFormat) {
        CameraManager_Clear();
        Room_InitDefaultCamera();
    }
}

// The global object holds every global variable; its container holds the objects kept alive by the runtime.
static void Main_MakeGlobalObject()
{
    CompiledCodeLinkRecord* record = g_pLinkRecord;
    if (record)
        LinkRecord_RegisterVariables(record);
    for (int32_t g = 0; g < 5; g++)
        g_GCGenerations[g].index = g;
    int32_t slots = 0;
    if (record) {
        // One object has to fit either numbering, so the larger count wins: 120 globals and 300
        // instance variables give 300 slots.
        slots = record->globalCount > record->instanceCount ? record->globalCount : record->instanceCount;
    } else if (g_CodeVariables.globalCount > 0 || g_CodeVariables.olderCount > 0) {
        // Without compiled code the bytecode's variables, as VARI named them, are the global slots.
        slots = g_CodeVariables.globalCount > g_CodeVariables.instances.count ? g_CodeVariables.globalCount
                                                                               : g_CodeVariables.instances.count;
        if (g_CodeVariables.olderCount > slots)
            slots = g_CodeVariables.olderCount;
    }
    // The count is held at zero or above before the cast, since a negative value would turn into a
    // huge unsigned one.
    ZyObjectBase* global = ZyObjectBase::Alloc(static_cast<uint32_t>(slots > 0 ? slots : 0), VALUE_UNSET,
                                               OBJECT_KIND_STRUCT, true);
    g_GlobalObject = global;
    // Both names refer to the same object, so a variable written through one is seen through the
    // other.
    g_JSGlobalScope = global;
    g_GCGenerations[4].AddToSet(global);
    GCObjectContainer* container = new GCObjectContainer(0);
    g_GCRootContainer = container;
    global->AddObject("ObjectContainer", container, 6);
    // In free mode the collector hands the dead to its thread, which must be running to take them.
    if (g_GCSettings.freeMode)
        GC_StartThread();
}

bool LoadGameData(uint8_t* data, int64_t size)
{
    g_pStartupConsole->Output("initialise everything!\n");
    // Runs even when the data is null or damaged, so a refused load still leaves the tables reset.
    Main_ResetTables();
    // Objects made during the load go to generation 4, the same one the global object is added to.
    // There is no early return before the value is set back to 0; a new one would leave later
    // objects in this generation.
    g_GCNewObjectGeneration = 4;
    // A global object from an earlier load is kept and reused.
    if (!g_GlobalObject)
        Main_MakeGlobalObject();
    bool success = false;
    if (data && !g_GameFileState.damaged) {
        GameReader r;
        GameReader_Init(&r, data, size);
        MainWalk walk = {true, false};
        bool walked = GameReader_WalkChunks(&r, Main_Visit, &walk);
        // Has to wait for the walk to finish, because it lists names from tables that the chunk
        // loaders fill.
        if (walked && GameData_ScriptObjects)
            Asset_SetupResourceObject();
        if (walked && g_pLinkRecord)
            LinkRecord_Resolve(g_pLinkRecord);
        // Both parts are needed: walked is false when the walk broke off, walk.success when a
        // chunk was unknown.
        success = walked && walk.success;
        // Code units bind to the compiled functions by index alone: a file built from another list
        // would run the wrong handlers, so it ends the load here.
        if (success && !LinkRecord_MatchesCodeRecords(g_pLinkRecord, &g_VMCodeRecords))
            success = false;
    }
    g_GCNewObjectGeneration = 0;
    return success;
}

void ChunkWalk_FreeTextures()
{
    // Decoding stops before the textures are released, so that no decoding started ahead of the
    // load is still using them.
    TextureDecode_Stop();
    Texture_Reset();
    Texture_FreeAll();
    TextureGroup_FreeAll();
    EmbeddedTPE_FreeAll();
    Particle_FindShapeImages(); // the shapes forget the freed images
}

void ChunkWalk_FreeCode()
{
    GlobalInit_Free();
    GameEnd_Free();
    CodeLocals_Free();
    CodeRecords_Free();
}

void ChunkWalk_ForgetFile()
{
    GameHeader_Reset();
    // The table was set with a pointer into the file's data, so it is cleared when the file is
    // forgotten.
    CodeStrings_SetTable(nullptr, 0, 0);
    Audio_FreeChunks();
    Option_FreeConstants();
    // The texture position returns to -1, so ChunkWalk_DecodeTexturesAhead does nothing until
    // another header pass.
    g_GameFileState = GameFileState{-1, 0, false, -1, 0, false, false, -1, 0};
}

void ChunkWalk_FreeGameData()
{
    // Takes down the game's data but leaves the global object in place, which the next
    // LoadGameData finds and keeps.
    ChunkWalk_FreeTextures();
    ChunkWalk_FreeCode();
    Run_FreeRoomRecords();
    Room_Init();
    CameraManager_Clear();
    Script_Free();
    // Shader records point into the image: a later load must not meet them.
    Shader_FreeAll();
    // Tags and languages point into the image too.
    TagManager_Free();
    Language_Free();
    Extension_Free();
    // Sequences and curves are the collector's roots only through the root container, which goes with the
    // game: left in their tables, they would be swept and a later load would meet the freed records.
    SequenceManager_FreeAll();
    // Comes last, once the tables that point into the file's data have been emptied.
    ChunkWalk_ForgetFile();
}
