// The game's in-process harness: a game file written from the game's own function table, the real
// start-up from RunnerLoadGame to the first room, and the probes the game's tests read through.
#include "draw/draw_setup.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/property_map.h"
#include "core/string_record.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_writer.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/render_target.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "data/async_post.h"
#include "object/global_variables.h"
#include "os/load_save.h"
#include "os/timing.h"
#include "particles/particles_setup.h"
#include "platform/window.h"
#include "platform/input_record.h"
#include "gpu/camera.h"
#include "runner/command_line.h"
#include "runner/frame_tick.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "runner/game_header.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/startup.h"
#include "runner/step.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/code_tables.h"
#include "script/link_record.h"
#include "script/script.h"
#include "instance/variable_access.h"
#include "support/gc_test_roots.h"
#include "sprite/sprite_table.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"

namespace {

// Event kinds by the suffix words of compiled handler names.
struct HandlerKind {
    const char* word;
    int32_t type;
};
const HandlerKind s_handlerKinds[] = {
    {"PreCreate", 14}, {"Create", 0}, {"Destroy", 1},  {"Alarm", 2},      {"Step", 3},    {"Collision", 4},
    {"Keyboard", 5},   {"Mouse", 6},  {"Other", 7},    {"Draw", 8},       {"KeyPress", 9}, {"KeyRelease", 10},
    {"CleanUp", 12},   {"Gesture", 13},
};

struct Handler {
    std::string object;
    int32_t type;
    std::string sub; // a number, or the other object's name for collisions
    uint32_t code;
};

// "qsl_Object_<object>_<Event>_<sub>": the object is the shortest prefix followed by an event word.
bool ParseHandler(const std::string& name, uint32_t code, Handler* out)
{
    const std::string prefix = "qsl_Object_";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string rest = name.substr(prefix.size());
    for (size_t at = rest.find('_'); at != std::string::npos; at = rest.find('_', at + 1)) {
        for (const HandlerKind& kind : s_handlerKinds) {
            std::string word = "_" + std::string(kind.word) + "_";
            if (rest.compare(at, word.size(), word) == 0) {
                *out = Handler{rest.substr(0, at), kind.type, rest.substr(at + word.size()), code};
                return true;
            }
        }
    }
    return false;
}

struct HarnessState {
    std::unique_ptr<TempDir> dir;
    std::string savedDir;
    std::string savedHome;
    bool hadHome = false;
    CDialogWindow* dialog = nullptr; // the window's dialog, set aside while a game runs in it
    bool sizeSet = false;            // a windowless run took the header's window size
    int32_t savedSize[4] = {};       // the window and client sizes from before it
    std::vector<BuiltinFunction> rows; // the builtin rows' functions as the start registered them
    double gameSpeed = 0;              // the frame rate the header set
};
HarnessState s_state;

// The call log: wrapped rows keep their builtin here and log under their name.
constexpr int WRAP_SLOTS = 8;
struct WrapSlot {
    std::string name;
    BuiltinFunction original = nullptr;
};
WrapSlot s_wraps[WRAP_SLOTS];
std::vector<GameHarnessCall> s_calls;
std::deque<RValue> s_nativeAnswers;

void LogCall(const char* name, int argc, RValue* args)
{
    GameHarnessCall call{name, {}};
    for (int i = 0; i < argc; i++)
        call.arguments.push_back(GameHarness_Describe(&args[i]));
    s_calls.push_back(call);
}

template <int K>
void WrappedRow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    LogCall(s_wraps[K].name.c_str(), argc, args);
    s_wraps[K].original(result, self, other, argc, args);
}

template <int... K>
constexpr BuiltinFunction WrapFunction(int k, std::integer_sequence<int, K...>)
{
    constexpr BuiltinFunction table[] = {WrappedRow<K>...};
    return table[k];
}

void LoggedRow(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = g_CurrentBuiltin ? g_CurrentBuiltin->name : "?";
    LogCall(name, argc, args);
    RValue_Release(&result);
}

double s_fixedDateTime = 0;
void FixedDateTime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = s_fixedDateTime;
}

void NativeRecorder(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LogCall("extension_stubfunc_real", argc, args);
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = 0;
    if (!s_nativeAnswers.empty()) {
        RValue_Assign(&result, &s_nativeAnswers.front());
        RValue_Release(&s_nativeAnswers.front());
        s_nativeAnswers.pop_front();
    }
}

// Test doubles of builtins this runtime does not register yet, added only while their rows are
// missing: the debug message goes to the log console; the date builtins keep their own zone.
double s_dateZone = 0;
void DoubleShowDebugMessage(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(&result);
    char* text = RValue_ToNewText(argc > 0 ? &args[0] : &result);
    std::printf("%s\n", text);
    MemoryManager::Free(text);
}
void DoubleDateGetTimezone(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = s_dateZone;
}
void DoubleDateSetTimezone(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(&result);
    if (argc > 0)
        s_dateZone = RValue_ToReal(&args[0]);
}
void DoubleDateCurrentDatetime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = 25569.0 + (double(std::time(nullptr)) + 0.5) / 86400.0;
}
void DoubleDateSecondSpan(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = argc > 1 ? std::fabs(RValue_ToReal(&args[1]) - RValue_ToReal(&args[0])) * 86400.0 : 0;
}

void AddMissingRows()
{
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    const Row rows[] = {
        {"show_debug_message", DoubleShowDebugMessage, -1},
        {"date_get_timezone", DoubleDateGetTimezone, 0},
        {"date_set_timezone", DoubleDateSetTimezone, 1},
        {"date_current_datetime", DoubleDateCurrentDatetime, 0},
        {"date_second_span", DoubleDateSecondSpan, 2},
    };
    for (const Row& row : rows) {
        int32_t index;
        if (!Code_Function_Find(row.name, &index))
            Code_Function_Add(row.name, row.function, row.argc, true);
    }
}

// The game file: every game function a CODE record in table order, the scripts in SCPT, the
// initialisers in GLOB, every object with the events its handlers name, and one empty room.
std::vector<uint8_t> WriteGameFile(const CompiledCodeLinkRecord& record,
                                   const std::function<void(std::vector<std::string>&)>& editCode)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader header;
    header.version = 17;
    header.infoFlags = 1u << 15;
    header.roomOrder = {0};
    header.windowWidth = 1024;
    header.windowHeight = 768;
    GD_WriteHeader(w, header);

    std::vector<GDScript> scripts;
    std::vector<int32_t> initialisers;
    std::vector<GDCode> code;
    std::vector<Handler> handlers;
    std::vector<std::string> objectNames;
    for (int32_t i = 0; i < record.gameFunctionCount; i++) {
        const char* name = record.gameFunctions[i].name;
        code.push_back(GDCode{name, {}});
        if (std::strncmp(name, "qsl_Script_", 11) == 0)
            scripts.push_back(GDScript{true, name, uint32_t(i)});
        else if (std::strncmp(name, "qsl_GlobalScript_", 17) == 0)
            initialisers.push_back(i);
        Handler handler;
        if (ParseHandler(name, uint32_t(i), &handler)) {
            handlers.push_back(handler);
            bool known = false;
            for (const std::string& object : objectNames)
                known = known || object == handler.object;
            if (!known)
                objectNames.push_back(handler.object);
        }
    }
    GD_WriteScripts(w, scripts);
    GD_WriteCodeIds(w, "GLOB", initialisers);

    std::vector<GDObject> objects(objectNames.size());
    for (size_t o = 0; o < objectNames.size(); o++)
        objects[o].name = objectNames[o].c_str();
    for (const Handler& handler : handlers) {
        size_t o = 0;
        while (objectNames[o] != handler.object)
            o++;
        int32_t number = 0;
        if (handler.type == 4) {
            for (size_t c = 0; c < objectNames.size(); c++)
                if (objectNames[c] == handler.sub)
                    number = int32_t(c);
        } else {
            number = std::atoi(handler.sub.c_str());
        }
        auto& lists = objects[o].events;
        if (lists.size() <= size_t(handler.type))
            lists.resize(size_t(handler.type) + 1);
        lists[size_t(handler.type)].push_back(GDObjectEvent{number, handler.code});
    }
    GD_WriteObjects(w, objects, header.version);
    GDRoom room;
    room.name = "harness_room";
    room.width = 1024;
    room.height = 768;
    room.speed = 60;
    room.colour = HARNESS_ROOM_COLOUR;
    GD_WriteRooms(w, {room});
    std::vector<std::string> codeNames;
    for (const GDCode& unit : code)
        codeNames.push_back(unit.name);
    if (editCode)
        editCode(codeNames);
    code.clear();
    for (const std::string& name : codeNames)
        code.push_back(GDCode{name.c_str(), {}});
    GD_WriteCode(w, code, true);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// The seeded files written under HOME, or under the folder given; existing folders stay.
void WriteSeeded(const std::vector<std::pair<std::string, std::string>>& files, const std::string& folder = "")
{
    for (const auto& [relative, bytes] : files) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::path(folder.empty() ? s_state.dir->Path() : folder) / relative;
        std::filesystem::create_directories(path.parent_path(), error);
        if (FILE* seeded = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), seeded);
            std::fclose(seeded);
        }
    }
}

// What a case leaves in the harness rather than in the game: playback input, wrapped rows, the call log.
void ForgetCaseHooks()
{
    IO_CloseRecording();
    g_LaunchOptions.playback = false;
    MemoryManager::Free(g_LaunchOptions.inputFile);
    g_LaunchOptions.inputFile = nullptr;
    for (WrapSlot& slot : s_wraps) {
        if (slot.original)
            Code_Function_Replace(slot.name.c_str(), slot.original);
        slot = WrapSlot{};
    }
    s_calls.clear();
    for (RValue& answer : s_nativeAnswers)
        RValue_Release(&answer);
    s_nativeAnswers.clear();
}

// The builtin rows as the start registered them: a case's replaced rows (a recorder, a fixed clock)
// go, as a new start's registration drops them.
void RestoreRows()
{
    int32_t count = std::min(g_BuiltinFunctions.count, int32_t(s_state.rows.size()));
    for (int32_t i = 0; i < count; i++)
        g_BuiltinFunctions.rows[i].function = s_state.rows[size_t(i)];
}

// The globals as a new start's load leaves them: every global the game's code names unset, then its
// global initialisers run again on the global object.
void ResetGlobals()
{
    ZyObjectBase* global = g_GlobalObject;
    if (!global || !g_pLinkRecord)
        return;
    for (VariableNameEntry** entry = g_pLinkRecord->variableNames; entry && *entry; entry++) {
        int32_t id = (*entry)->id;
        if (id < VARIABLE_ID_USER_BASE)
            continue;
        RValue* slot = Object_MadeSlotForId(global, id);
        if (!slot)
            slot = global->FindSlot(id);
        if (slot && RValue_Kind(slot) != VALUE_UNSET) {
            RValue_Release(slot);
            *slot = RValue{};
            slot->kind = VALUE_UNSET;
        }
    }
    Variable_Global_InitDeclared();
    CInstance* self = reinterpret_cast<CInstance*>(global);
    for (int32_t i = 0; i < g_GlobalInitCodes.count; i++) {
        CCode* unit = new CCode(g_GlobalInitCodes.ids[i], 0);
        if (unit->m_name && std::strncmp(unit->m_name, "qsl_GlobalScript_", 17) == 0) {
            RValue scratch{};
            scratch.kind = VALUE_UNDEFINED;
            Code_Execute(self, self, unit, &scratch, 0);
            RValue_Release(&scratch);
        }
        delete unit;
    }
}

// The game's window at its size (one of that size is reused) with graphics started on it as the
// runner's start-up does.
bool OpenWindow(int32_t width, int32_t height, bool driverThreads)
{
    // llvmpipe draws on the calling thread: the leak checker's stop-the-world at exit can crash on the
    // driver's rasteriser threads.
    if (!driverThreads)
        setenv("LP_NUM_THREADS", "0", 0);
    if (!GLFixture_Window(width, height))
        return false;
    AppSurface_Init(width, height);
    Sprite_InitTextures();
    return true;
}

} // namespace

namespace {
void PutI32(std::vector<uint8_t>& out, size_t at, int32_t value)
{
    for (int b = 0; b < 4; b++)
        out[at + size_t(b)] = uint8_t(uint32_t(value) >> (8 * b));
}
} // namespace

std::vector<uint8_t> GameHarness_PlaybackRecords(const std::vector<GamePlaybackFrame>& frames)
{
    constexpr size_t RECORD = 5086;
    std::vector<uint8_t> out(RECORD * frames.size(), 0);
    for (size_t f = 0; f < frames.size(); f++) {
        const GamePlaybackFrame& frame = frames[f];
        size_t at = RECORD * f;
        PutI32(out, at + 0, frame.lastChar);
        for (size_t c = 0; c < frame.keyboardString.size() && c < 1024; c++)
            PutI32(out, at + 4 + 4 * c, frame.keyboardString[c]);
        PutI32(out, at + 4104, frame.lastKey);
        PutI32(out, at + 4108, frame.currentKey);
        for (int32_t key : frame.keysDown)
            out[at + 4112 + size_t(key & 0xFF)] = 1;
        for (int32_t key : frame.keysReleased)
            out[at + 4368 + size_t(key & 0xFF)] = 1;
        for (int32_t key : frame.keysPressed)
            out[at + 4624 + size_t(key & 0xFF)] = 1;
        PutI32(out, at + 4880, frame.mouseLastButton);
        PutI32(out, at + 4920, frame.mouseButton);
        for (size_t b = 0; b < 3; b++) {
            out[at + 4960 + b] = frame.mouseDown[b];
            out[at + 4990 + b] = frame.mouseReleased[b];
            out[at + 5020 + b] = frame.mousePressed[b];
        }
        out[at + 5050] = frame.wheelUp;
        out[at + 5060] = frame.wheelDown;
        PutI32(out, at + 5078, frame.mouseX);
        PutI32(out, at + 5082, frame.mouseY);
    }
    return out;
}

bool GameHarness_ParseHandler(const std::string& name, std::string* object, int32_t* type, std::string* sub)
{
    Handler handler;
    if (!ParseHandler(name, 0, &handler))
        return false;
    *object = handler.object;
    *type = handler.type;
    *sub = handler.sub;
    return true;
}

std::string GameHarness_Describe(const RValue* value)
{
    char number[64];
    switch (RValue_Kind(value)) {
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_STRING: return "\"" + std::string(value->str ? value->str->text : "") + "\"";
    case VALUE_REAL: std::snprintf(number, sizeof number, "%.17g", value->real); return number;
    case VALUE_INT64: std::snprintf(number, sizeof number, "int64:%lld", static_cast<long long>(value->v64)); return number;
    case VALUE_INT32: std::snprintf(number, sizeof number, "int32:%d", value->v32); return number;
    case VALUE_BOOL: return value->v64 ? "bool:1" : "bool:0";
    case VALUE_ARRAY: return "array[" + std::to_string(value->arr ? value->arr->m_length : 0) + "]";
    default: return RValue_KindName(value);
    }
}

bool GameHarness::Start()
{
    Stop();
    s_state.dir = std::make_unique<TempDir>();
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    s_state.savedDir = cwd;
    const char* home = std::getenv("HOME");
    s_state.hadHome = home != nullptr;
    s_state.savedHome = home ? home : "";
    setenv("HOME", s_state.dir->Path().c_str(), 1);
    // The system sound library plays into its silent backend: no test depends on a sound card.
    std::string soundConf = s_state.dir->File("alsoft.conf");
    if (FILE* conf = std::fopen(soundConf.c_str(), "w")) {
        std::fputs("[general]\ndrivers=null\n", conf);
        std::fclose(conf);
        setenv("ALSOFT_CONF", soundConf.c_str(), 1);
    }

    WriteSeeded(m_seedHome);
    if (!Runner_EarlyInit())
        return false;
    AddMissingRows();
    mkdir(s_state.dir->File("assets").c_str(), 0755);
    if (!m_builtAssets.empty()) {
        std::error_code error;
        std::filesystem::copy(m_builtAssets, s_state.dir->File("assets"), std::filesystem::copy_options::recursive, error);
        if (error)
            return false;
    } else {
        CompiledCodeLinkRecord record{};
        CompiledCodeLinkRecord_Fill(&record);
        m_file = WriteGameFile(record, m_editCode);
        std::string path = s_state.dir->File("assets/game.unx");
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        std::fwrite(m_file.data(), 1, m_file.size(), file);
        std::fclose(file);
    }
    if (chdir(s_state.dir->Path().c_str()) != 0)
        return false;
    m_started = true;

    BeginCapture();
    g_GameFileName = ZyStrDup("game.unx");
    RunnerLoadGame();
    Runner_ReadHeader(g_GameFileData, g_GameFileSize);
    // The save area is named after the game, as the start-up names it, and made again under this
    // start's HOME: a prefix kept from an earlier start would point into that start's HOME.
    SaveArea_SetGameName(g_GameHeader.gameName);
    SavePrePend_Set(nullptr);
    WriteSeeded(m_seedSaveArea, GetSavePrePend());
    if (m_window) {
        // Mesa's own driver choice stands (llvmpipe): this suite keeps the fast unwinder, under which the
        // JIT's unwind tables are never walked at allocation.
        if (!OpenWindow(g_GameHeader.windowWidth, g_GameHeader.windowHeight, m_driverThreads)) {
            EndCapture();
            return false;
        }
        // A code error's box would wait for a click no test gives: errors go to the console as they do
        // without a window.
        s_state.dialog = g_Window.dialog;
        g_Window.dialog = nullptr;
        Graphics_BeginScene();
        Particle_CreateTextures();
    } else {
        // Without a window the game still maps mouse positions as in the header's window.
        s_state.sizeSet = true;
        s_state.savedSize[0] = g_WindowWidth, s_state.savedSize[1] = g_WindowHeight;
        s_state.savedSize[2] = g_ClientWidth, s_state.savedSize[3] = g_ClientHeight;
        g_WindowWidth = g_ClientWidth = g_GameHeader.windowWidth;
        g_WindowHeight = g_ClientHeight = g_GameHeader.windowHeight;
    }
    s_state.rows.clear();
    for (int32_t i = 0; i < g_BuiltinFunctions.count; i++)
        s_state.rows.push_back(g_BuiltinFunctions.rows[i].function);
    m_startedAssets = m_builtAssets;
    m_startedWindow = m_window;
    m_startedEdited = bool(m_editCode);
    if (m_beforeLoad)
        m_beforeLoad();
    bool worked = DoTheWork();
    // The rows the load itself added.
    for (int32_t i = int32_t(s_state.rows.size()); i < g_BuiltinFunctions.count; i++)
        s_state.rows.push_back(g_BuiltinFunctions.rows[i].function);
    s_state.gameSpeed = g_GameTimer.fixedRate;
    EndCapture();
    return worked;
}

void GameHarness::Stop()
{
    if (m_capturing)
        EndCapture();
    ForgetCaseHooks();
    if (!m_started)
        return;
    m_started = false;
    Run_EndGame();
    Runner_ShutdownInput();
    Runner_FreeAll();
    Run_ReleaseState();
    // A windowed run's graphics stop with it: a windowless start later in the process would otherwise
    // draw every frame into the window left open (which stays, for the next windowed start to reuse).
    if (g_Graphics.ready)
        Graphics_ShutdownGL();
    // The draw colour, alpha, font and alignment are process-wide: the next run starts as a new process would.
    Draw_ResetState();
    g_RunCommand.running = false;
    if (s_state.dialog) {
        g_Window.dialog = s_state.dialog;
        s_state.dialog = nullptr;
    }
    if (s_state.sizeSet) {
        g_WindowWidth = s_state.savedSize[0], g_WindowHeight = s_state.savedSize[1];
        g_ClientWidth = s_state.savedSize[2], g_ClientHeight = s_state.savedSize[3];
        s_state.sizeSet = false;
    }
    if (chdir(s_state.savedDir.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << s_state.savedDir;
    if (s_state.hadHome)
        setenv("HOME", s_state.savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    unsetenv("ALSOFT_CONF");
    // What runs next in this process finds no game's save area, as before any start.
    SaveArea_SetGameName(nullptr);
    SavePrePend_Set(nullptr);
    s_state.dir.reset();
}

bool GameHarness::Restart()
{
    // Another game file, a window where there was none or none where there was one: only a new start has it.
    if (!m_started || m_builtAssets != m_startedAssets || m_window != m_startedWindow || m_startedEdited || m_editCode)
        return Start();
    if (m_capturing)
        EndCapture();
    ForgetCaseHooks();
    RestoreRows();
    // The save area and whatever else the game wrote under HOME go; the game's files and the sound
    // library's configuration stay.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(s_state.dir->Path(), error)) {
        std::string name = entry.path().filename().string();
        if (name != "assets" && name != "alsoft.conf")
            std::filesystem::remove_all(entry.path(), error);
    }
    // A save area under HOME is made again, as the start made it.
    if (*GetSavePrePend())
        std::filesystem::create_directories(GetSavePrePend(), error);
    WriteSeeded(m_seedHome);
    WriteSeeded(m_seedSaveArea, GetSavePrePend());
    if (s_state.sizeSet) {
        g_WindowWidth = g_ClientWidth = g_GameHeader.windowWidth;
        g_WindowHeight = g_ClientHeight = g_GameHeader.windowHeight;
    }
    BeginCapture();
    if (m_beforeLoad)
        m_beforeLoad();
    // The old game's instances end seeing the new start's globals: none of their ends reads one.
    ResetGlobals();
    Run_ResetGameValues();
    // The game speed a case set (game_set_speed, room_speed) is process-wide: the header's again.
    FrameTimer_SetFPS(&g_GameTimer, s_state.gameSpeed);
    Run_GameRestart();
    bool worked = Run_ApplyPendingRoomCode();
    EndCapture();
    return worked;
}

void GameHarness::ForgetNextStart()
{
    m_editCode = nullptr;
    m_builtAssets.clear();
    m_seedHome.clear();
    m_seedSaveArea.clear();
    m_beforeLoad = nullptr;
    m_window = false;
    m_driverThreads = false;
}

void GameHarness::Step(int count)
{
    for (int i = 0; i < count; i++) {
        if (m_window && g_Graphics.ready) {
            Graphics_BeginScene();
            DoAStep();
            Graphics_EndScene(false);
        } else {
            DoAStep();
        }
        if (g_PendingRoomChange >= 0)
            SwitchRoom(g_PendingRoomChange);
    }
}

uint32_t GameHarness::WindowPixel(int32_t x, int32_t y)
{
    return GLFixture_Pixel(x, y);
}

std::vector<uint32_t> GameHarness::WindowPixels(int32_t x, int32_t y, int32_t w, int32_t h)
{
    std::vector<uint32_t> block(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0));
    if (block.empty())
        return block;
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom: the block is read bottom row first, then turned over.
    glReadPixels(x, g_Graphics.height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_RenderTargets.currentFramebuffer));
    for (int32_t row = 0; row < h / 2; row++)
        std::swap_ranges(block.begin() + row * w, block.begin() + (row + 1) * w, block.begin() + (h - 1 - row) * w);
    return block;
}

std::string GameHarness::Home() const
{
    return m_started && s_state.dir ? s_state.dir->Path() : std::string();
}

const CompiledCodeLinkRecord* GameHarness::Record() const
{
    return g_pLinkRecord;
}

int32_t GameHarness::VariableId(const char* name) const
{
    if (!g_pLinkRecord)
        return -1;
    for (VariableNameEntry** entry = g_pLinkRecord->variableNames; entry && *entry; entry++)
        if (std::strcmp((*entry)->name, name) == 0)
            return (*entry)->id;
    return -1;
}

static RValue UndefinedValue()
{
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    return value;
}

RValue GameHarness::Global(const char* name) const
{
    RValue out = UndefinedValue();
    int32_t id = VariableId(name);
    if (id < 0 || !Variable_Global_Get(id, ARRAY_INDEX_NONE, &out, false, false) || RValue_Kind(&out) == VALUE_UNSET)
        out = UndefinedValue();
    return out;
}

void GameHarness::SetGlobal(const char* name, const RValue& value)
{
    int32_t id = VariableId(name);
    ASSERT_GE(id, 0) << name;
    Variable_Global_Set(id, ARRAY_INDEX_NONE, &value);
}

RValue GameHarness::InstanceVariable(CInstance* instance, const char* name) const
{
    RValue out = UndefinedValue();
    int32_t id = VariableId(name);
    if (!instance || id < 0
        || !Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(instance), id, ARRAY_INDEX_NONE, &out, false, false)
        || RValue_Kind(&out) == VALUE_UNSET)
        out = UndefinedValue();
    return out;
}

double GameHarness::GlobalReal(const char* name) const
{
    RValue value = Global(name);
    double x = RValue_Kind(&value) == VALUE_REAL ? value.real : NAN;
    RValue_Release(&value);
    return x;
}

double GameHarness::InstanceReal(CInstance* instance, const char* name) const
{
    RValue value = InstanceVariable(instance, name);
    double x = RValue_Kind(&value) == VALUE_REAL ? value.real : NAN;
    RValue_Release(&value);
    return x;
}

int32_t GameHarness::ScriptId(const char* name) const
{
    return Script_FindByName(name);
}

RValue GameHarness::CallScript(const char* name, std::vector<RValue> arguments, CInstance* self)
{
    RValue result = UndefinedValue();
    int32_t id = ScriptId(name);
    EXPECT_GE(id, 0) << name;
    CInstance* instance = self ? self : reinterpret_cast<CInstance*>(g_GlobalObject);
    struct Release {
        std::vector<RValue>& values;
        RValue& result;
        bool done = false;
        ~Release()
        {
            for (RValue& value : values)
                RValue_Release(&value);
            if (!done)
                RValue_Release(&result);
        }
    } release{arguments, result};
    ScriptArguments record{int32_t(arguments.size()), arguments.data()};
    // The caller's values, as compiled code roots what it hands a script.
    GCValueRoots keepArguments(arguments);
    GCLocalRoot keepResult(&result);
    if (id >= 0)
        Script_Perform(id, instance, instance, int(arguments.size()), result, &record);
    release.done = true;
    return result;
}

void GameHarness::PostAsync(int32_t number, const std::vector<std::pair<std::string, RValue>>& entries)
{
    int32_t map = DsMap_Create();
    for (const auto& [key, value] : entries) {
        RValue k;
        RValue_InitString(&k, key.c_str());
        DsMap_Get(map)->Add(&k, &value);
        RValue_Release(&k);
    }
    Async_PostEventWithMap(map, number);
}

void GameHarness::PlayBack(const std::vector<GamePlaybackFrame>& frames)
{
    ASSERT_TRUE(s_state.dir);
    std::string path = s_state.dir->File("playback.rec");
    std::vector<uint8_t> records = GameHarness_PlaybackRecords(frames);
    // A new file, not the old one truncated: ext4 writes a truncated file back to disk as it is closed,
    // which for cases that hand over one frame a step cost more than the steps themselves.
    std::remove(path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(records.data(), 1, records.size(), file);
    std::fclose(file);
    MemoryManager::Free(g_LaunchOptions.inputFile);
    g_LaunchOptions.inputFile = ZyStrDup(path.c_str());
    g_LaunchOptions.playback = true;
    IO_OpenRecording();
}

void GameHarness::Press(const std::vector<std::vector<int32_t>>& frames)
{
    std::vector<GamePlaybackFrame> records;
    for (const auto& keys : frames) {
        GamePlaybackFrame f;
        f.keysPressed = keys;
        f.keysDown = keys;
        records.push_back(f);
    }
    PlayBack(records);
    Step(int(frames.size()));
}

void GameHarness_Tap(std::vector<GamePlaybackFrame>& frames, int32_t key, int idle)
{
    frames.resize(frames.size() + size_t(idle));
    GamePlaybackFrame down;
    down.keysDown = down.keysPressed = {key};
    frames.push_back(down);
    GamePlaybackFrame up;
    up.keysReleased = {key};
    frames.push_back(up);
}

void GameHarness::BeginCapture()
{
    if (!m_capturing)
        testing::internal::CaptureStdout();
    m_capturing = true;
}

std::string GameHarness::EndCapture()
{
    if (!m_capturing)
        return "";
    m_capturing = false;
    m_output = testing::internal::GetCapturedStdout();
    return m_output;
}

void GameHarness::WrapBuiltin(const char* name)
{
    int32_t index;
    if (!Code_Function_Find(name, &index) || index < 0 || index >= g_BuiltinFunctions.count) {
        ADD_FAILURE() << "no builtin row " << name;
        return;
    }
    for (int k = 0; k < WRAP_SLOTS; k++) {
        if (s_wraps[k].original && s_wraps[k].name == name)
            return;
        if (!s_wraps[k].original) {
            s_wraps[k] = WrapSlot{name, g_BuiltinFunctions.rows[index].function};
            Code_Function_Replace(name, WrapFunction(k, std::make_integer_sequence<int, WRAP_SLOTS>{}));
            return;
        }
    }
    ADD_FAILURE() << "more than " << WRAP_SLOTS << " wrapped rows";
}

void GameHarness::RecordNativeCalls()
{
    Code_Function_Replace("extension_stubfunc_real", NativeRecorder);
}

int32_t GameHarness::AddLoggedRow(const char* name)
{
    Code_Function_Add(name, LoggedRow, -1, true);
    int32_t index = -1;
    Code_Function_Find(name, &index);
    return index;
}

void GameHarness::FixDateTime(double datetime)
{
    s_fixedDateTime = datetime;
    Code_Function_Replace("date_current_datetime", FixedDateTime);
}

std::vector<GameHarnessCall>& GameHarness::Calls()
{
    return s_calls;
}

std::deque<RValue>& GameHarness::NativeAnswers()
{
    return s_nativeAnswers;
}

// Live instances of the object and of its children, in the object's own list order.
static std::vector<CInstance*> LiveInstancesOf(int32_t object)
{
    std::vector<CInstance*> live;
    CObject* data = object >= 0 ? Object_Data(object) : nullptr;
    if (!data)
        return live;
    for (int32_t i = 0; i < data->m_instances.count; i++) {
        CInstance* instance = data->m_instances.items[i];
        if (instance && !(instance->m_instanceFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED)))
            live.push_back(instance);
    }
    return live;
}

CInstance* GameHarness::FirstInstanceOf(int32_t object)
{
    std::vector<CInstance*> live = LiveInstancesOf(object);
    return live.empty() ? nullptr : live.front();
}

int32_t GameHarness::InstanceCountOf(int32_t object)
{
    return int32_t(LiveInstancesOf(object).size());
}

std::vector<CInstance*> GameHarness::InstancesOf(int32_t object)
{
    return LiveInstancesOf(object);
}
