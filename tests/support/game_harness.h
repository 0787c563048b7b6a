// The in-process harness of the game's tests: the real game code on a game file written from the
// game's own function table, loaded and prepared by the real load, its first room started and its
// frames stepped without the timing wait. Variables are read and written by name through the link
// record's entries, scripts are called by name, asynchronous events are posted as the runtime posts
// them, console output is captured, chosen builtin rows are wrapped by a call log that still runs
// them, and the native-extension stub can be replaced by a recorder.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_setup.h"
#include "core/rvalue.h"

class CInstance;

// The colour (0xBBGGRR) the harness's own room clears to when it draws.
constexpr uint32_t HARNESS_ROOM_COLOUR = 0x204060;
struct CompiledCodeLinkRecord;

// A value as the logs show it: "undefined", "\"text\"" for strings, numbers as printed by %.17g with
// "int64:" before 64-bit integers, "array[n]" for arrays, the kind's name otherwise.
std::string GameHarness_Describe(const RValue* value);

// A compiled handler's name "qsl_Object_<object>_<Event>_<sub>" as (object, event type, sub): the
// sub is a number, or the other object's name for collisions. False for any other name.
bool GameHarness_ParseHandler(const std::string& name, std::string* object, int32_t* type, std::string* sub);

// One step of recorded input, as the runner's "-playback" file holds it (device 0's mouse only).
struct GamePlaybackFrame {
    int32_t lastChar = 0;
    std::vector<int32_t> keyboardString; // code points, at most 1024
    int32_t lastKey = 0;
    int32_t currentKey = 0;
    std::vector<int32_t> keysDown, keysReleased, keysPressed;
    int32_t mouseLastButton = 0;
    int32_t mouseButton = 0;
    bool mouseDown[3] = {}, mouseReleased[3] = {}, mousePressed[3] = {}; // left, right, middle
    bool wheelUp = false, wheelDown = false;
    int32_t mouseX = 0, mouseY = 0;
};
// The records of the frames, 5,086 bytes each, back to back, little-endian.
std::vector<uint8_t> GameHarness_PlaybackRecords(const std::vector<GamePlaybackFrame>& frames);
// Appends `idle` empty frames, then one with the key pressed (and held), then one with it released.
void GameHarness_Tap(std::vector<GamePlaybackFrame>& frames, int32_t key, int idle);

// One call seen by a wrapped builtin row or by the native recorder.
struct GameHarnessCall {
    std::string name;
    std::vector<std::string> arguments;
};

class GameHarness {
public:
    // Early initialisation, the record filled by the game's filler, the game file written and loaded,
    // the game prepared (global initialisers run) and the first room entered. False with the console
    // output in Output() when a step failed.
    bool Start();
    // Frees everything the run made; safe to call twice.
    void Stop();
    // Starts the started game again through its own restart (game_restart's path: every room and
    // instance ends, the game enters its first room anew) on a HOME emptied back to the seeded files,
    // with no playback input, logged call or queued native answer left, every builtin row back to
    // what the start registered, the BeforeLoad hook run again, the header's game speed and the
    // globals as the load left them (the game's global initialisers run again), while the loaded
    // game, its window, programs and decoded textures stay. A Start instead when none is running or
    // the next start asks for another game file or window. False as Start is.
    bool Restart();
    // Drops what was asked of the next start (UseBuiltGame, UseWindow, EditCodeNames, SeedHome, SeedSaveArea,
    // BeforeLoad); the running game stays.
    void ForgetNextStart();
    ~GameHarness() { Stop(); }

    // Runs frames as the tick runs them (without its wait), switching rooms when one is pending. The
    // frame's audio tick is left to the cases that listen (they call Audio_Tick): it completes audio-group
    // loads, which end on their loader thread at a moment the machine's load decides, and a step that took
    // them in would play the game differently from run to run.
    void Step(int count = 1);

    // The link record the game filled.
    const CompiledCodeLinkRecord* Record() const;
    // The id a name has after the load, through the record's variable-name entries (-1 when the game
    // code names no such variable).
    int32_t VariableId(const char* name) const;
    // Reads give a counted copy (release it) and undefined when the variable is missing.
    RValue Global(const char* name) const;
    void SetGlobal(const char* name, const RValue& value);
    RValue InstanceVariable(CInstance* instance, const char* name) const;
    double GlobalReal(const char* name) const;
    double InstanceReal(CInstance* instance, const char* name) const;

    // Calls a script by its name (with or without "qsl_Script_"), self and other the given instance
    // or the global object; returns the result (release it).
    RValue CallScript(const char* name, std::vector<RValue> arguments, CInstance* self = nullptr);
    // The script id of a script name, or -1.
    int32_t ScriptId(const char* name) const;

    // A ds_map of the entries posted as asynchronous event `number`; performed by the next step.
    void PostAsync(int32_t number, const std::vector<std::pair<std::string, RValue>>& entries);

    // The following steps read their input from these frames, as "-playback" makes the runner do.
    void PlayBack(const std::vector<GamePlaybackFrame>& frames);
    // Runs one step per entry with those keys pressed and held (an empty entry presses nothing).
    void Press(const std::vector<std::vector<int32_t>>& frames);

    // Console output between the two calls.
    void BeginCapture();
    std::string EndCapture();
    const std::string& Output() const { return m_output; }

    // Every later call of the builtin row `name` is logged, then runs the builtin. At most 8 rows.
    static void WrapBuiltin(const char* name);
    // Replaces "extension_stubfunc_real" with a recorder: every call is logged and answers the next
    // of the queued answers, 0 when none is queued.
    static void RecordNativeCalls();
    static std::vector<GameHarnessCall>& Calls();
    static std::deque<RValue>& NativeAnswers();

    // A builtin row of that name that logs its calls and returns undefined; its index (a handler
    // value script_execute runs).
    static int32_t AddLoggedRow(const char* name);
    // The current date-time date_current_datetime answers from now on.
    static void FixDateTime(double datetime);
    // The next Start runs on the files of a built game (game.unx and what lies beside it) instead of
    // the file it writes from the function table.
    void UseBuiltGame(const std::string& assetsDir) { m_builtAssets = assetsDir; }
    // Changes the CODE names the next Start writes (a file built from another list).
    void EditCodeNames(std::function<void(std::vector<std::string>&)> edit) { m_editCode = std::move(edit); }

    // The next Start opens the game's window at the header's size and starts graphics on it as the
    // runner does; its steps then draw each frame into the window's back buffer without presenting
    // it, so WindowPixel reads what the frame drew after its GUI pass. Needs an X server with GLX.
    void UseWindow() { m_window = true; }
    // The next Start's window leaves the driver's rasteriser threads as the executable leaves them (as
    // the process's environment says); without it llvmpipe draws on the calling thread.
    void UseDriverThreads() { m_driverThreads = true; }
    // The pixel of the window's last frame at (x, y), y from the top, as 0xAABBGGRR.
    static uint32_t WindowPixel(int32_t x, int32_t y);
    // The w × h block at (x, y) in one read, rows from the top, each row left to right.
    static std::vector<uint32_t> WindowPixels(int32_t x, int32_t y, int32_t w, int32_t h);

    // Files (path relative to HOME, bytes) the next Start writes under its new HOME before the game loads.
    void SeedHome(std::vector<std::pair<std::string, std::string>> files) { m_seedHome = std::move(files); }
    // Files (name in the save area, bytes) the next Start writes into the game's save area under HOME,
    // named after the game as the start-up names it, before any of its code runs.
    void SeedSaveArea(std::vector<std::pair<std::string, std::string>> files) { m_seedSaveArea = std::move(files); }
    // Runs in the next Start once the builtin rows are registered and before the game is prepared.
    void BeforeLoad(std::function<void()> hook) { m_beforeLoad = std::move(hook); }
    // The HOME directory of the started game ("" when none).
    std::string Home() const;

    // The first instance of an object, or null.
    static CInstance* FirstInstanceOf(int32_t object);
    static int32_t InstanceCountOf(int32_t object);
    // The live instances of an object (and its children) in the object's list order.
    static std::vector<CInstance*> InstancesOf(int32_t object);

private:
    std::function<void(std::vector<std::string>&)> m_editCode;
    std::string m_builtAssets;
    std::vector<std::pair<std::string, std::string>> m_seedHome;
    std::vector<std::pair<std::string, std::string>> m_seedSaveArea;
    std::function<void()> m_beforeLoad;
    std::vector<uint8_t> m_file;
    std::string m_output;
    bool m_started = false;
    bool m_capturing = false;
    bool m_window = false;
    bool m_driverThreads = false;
    // What the running game was started with, which a restart cannot change.
    std::string m_startedAssets;
    bool m_startedWindow = false;
    bool m_startedEdited = false;
};
