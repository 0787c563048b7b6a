// The runner's builtin variables: room changes, score, lives, health and their display, the game's
// identity, its directories, the frame rate and the step's delta time.
#include "runner/runner_variables.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/support.h"
#include "gpu/gpu_setup.h"
#include "instance/instance_setup.h"
#include "net/net_setup.h"
#include "os/load_save.h"
#include "physics/physics_setup.h"
#include "platform/platform_setup.h"
#include "room/room_setup.h"
#include "runner/frame_tick.h"
#include "runner/game_header.h"
#include "runner/process_entry.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "script/builtin_variable.h"
#include "script/event.h"
#include "instance/object_table.h"

// Connects script variable names to getters and setters over g_RunCommand, g_GameHeader and
// g_FrameClock. A getter fills the result it is handed, a setter converts the script value first,
// and Runner_ProvideVariables pairs them under a name, with a null setter where no write is
// offered. Some setters do more than store: room only files a request, and lives and health can
// raise events. This text is owned here, from the init call until the matching free.
static char* s_WorkingDirectory;

void Variable_BuiltIn_InitWorkingDirectory()
{
    // A repeated call keeps the existing copy, so nothing is leaked.
    if (!s_WorkingDirectory)
        s_WorkingDirectory = ZyStrDup("assets/");
}

void RunnerVariables_FreeWorkingDirectory()
{
    MemoryManager::Free(s_WorkingDirectory);
    // Null lets a later init allocate again; a stale pointer would pass its test and be handed to
    // scripts.
    s_WorkingDirectory = nullptr;
}

// Reports the current room, not the requested one: a script that writes room and reads it back in
// the same step still sees the old index until the tick makes the switch.
static bool GV_Room(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_RunCommand.room);
}

// Rounds the value to an index and files a request; g_RunCommand.room is not changed here.
static bool SV_Room(CInstance*, int, const RValue* value)
{
    Run_RoomGoto(BuiltinValue_Round(BuiltinValue_ToReal(value)), g_RunCommand.transitionKind);
    return true;
}

static bool GV_TransitionKind(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_RunCommand.transitionKind);
}

// Every write ends at 0: writing 3 logs the message, and a later read gives 0.
static bool SV_TransitionKind(CInstance*, int, const RValue* value)
{
    g_RunCommand.transitionKind = BuiltinValue_Round(BuiltinValue_ToReal(value));
    g_pLogConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_RunCommand.transitionKind = 0;
    return true;
}

static bool GV_TransitionSteps(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, 0);
}

// Accepts the write and discards the value, matching the getter's constant 0.
static bool SV_TransitionSteps(CInstance*, int, const RValue*)
{
    return true;
}

// The field is a template argument, so each integer variable gets its own function with the plain
// signature the table takes, and no field lookup is needed at run time.
template <int32_t Run_Command::*Field>
static bool GV_RunInt(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_RunCommand.*Field);
}

// Stores the rounded number with no range check and no event, so a variable that must react to a
// change needs its own setter, as lives does.
template <int32_t Run_Command::*Field>
static bool SV_RunInt(CInstance*, int, const RValue* value)
{
    g_RunCommand.*Field = BuiltinValue_Round(BuiltinValue_ToReal(value));
    return true;
}

// Raises the no-more-lives event only on the step from above 0 to below 1. Going from 3 to 0
// raises it; going from 0 to -1, or from the starting -1 to 0, does not.
static bool SV_Lives(CInstance*, int, const RValue* value)
{
    int32_t before = g_RunCommand.lives;
    // Stored before the event is performed, so its handlers read the new count and may set lives
    // again.
    g_RunCommand.lives = BuiltinValue_Round(BuiltinValue_ToReal(value));
    if (before > 0 && g_RunCommand.lives < 1)
        PerformEvent_All(EVENT_OTHER, OTHER_EVENT_NO_MORE_LIVES);
    return true;
}

static bool GV_Health(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_RunCommand.health);
}

// Keeps the fraction, unlike lives: going from 5 to 0.4 raises nothing, and the next write of 0 or
// less raises the event once. Further writes stay silent until health has been above 0 again.
static bool SV_Health(CInstance*, int, const RValue* value)
{
    double before = g_RunCommand.health;
    g_RunCommand.health = BuiltinValue_ToReal(value);
    if (before > 0 && g_RunCommand.health <= 0)
        PerformEvent_All(EVENT_OTHER, OTHER_EVENT_NO_MORE_HEALTH);
    return true;
}

// Scripts see a flag as the number 1 or 0.
template <bool Run_Command::*Field>
static bool GV_RunFlag(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_RunCommand.*Field ? 1 : 0);
}

template <bool Run_Command::*Field>
static bool SV_RunFlag(CInstance*, int, const RValue* value)
{
    g_RunCommand.*Field = BuiltinValue_Flag(BuiltinValue_ToReal(value));
    return true;
}

// Stores the flag like the other switches and also marks it as written, which tells a script's own
// true from the default true of Run_InitState.
static bool SV_ShowScore(CInstance* self, int arrayIndex, const RValue* value)
{
    SV_RunFlag<&Run_Command::showScore>(self, arrayIndex, value);
    g_RunCommand.showScoreSet = true;
    return true;
}

template <RefString* Run_Command::*Field>
static bool GV_Caption(CInstance*, int, RValue* out)
{
    StringVariable_Get(g_RunCommand.*Field, out);
    return true;
}

// Passes the address of the field, so the helper can replace the caption pointer itself.
template <RefString* Run_Command::*Field>
static bool SV_Caption(CInstance*, int, const RValue* value)
{
    StringVariable_Set(&(g_RunCommand.*Field), value);
    return true;
}

static bool GV_GameDisplayName(CInstance*, int, RValue* out)
{
    const char* name = g_GameHeader.displayName;
    // Without loaded header data the display name falls back to this fixed text.
    if (!g_GameHeader.data)
        name = "Made with Quillmont: Kestra";
    return BuiltinValue_String(out, name);
}

static bool GV_GameProjectName(CInstance*, int, RValue* out)
{
    return BuiltinValue_String(out, g_GameHeader.gameName);
}

// Reads the header's id, not g_RunCommand.gameId, so loading a saved game, which overwrites the
// latter, does not change what scripts see.
static bool GV_GameId(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_GameHeader.gameId);
}

static bool GV_GameSaveId(CInstance*, int, RValue* out)
{
    return StringVariable_Directory(out, GetSavePrePend());
}

static bool GV_WorkingDirectory(CInstance*, int, RValue* out)
{
    return StringVariable_Directory(out, s_WorkingDirectory);
}

static bool GV_ProgramDirectory(CInstance*, int, RValue* out)
{
    const char* executable = GetExecutableName();
    // An unknown executable name is treated as an empty path. The directory text belongs to this
    // function, so it is freed after the result is filled.
    char* directory = Path_GetDirectory(executable ? executable : "", 1);
    StringVariable_Directory(out, directory);
    MemoryManager::Free(directory);
    return true;
}

static bool GV_Fps(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_FrameClock.measuredFps);
}

static bool GV_DeltaTime(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, static_cast<double>(g_FrameClock.deltaTime));
}

void Runner_ProvideVariables()
{
    BuiltinVariable_Provide("room", GV_Room, SV_Room);
    BuiltinVariable_Provide("transition_kind", GV_TransitionKind, SV_TransitionKind);
    BuiltinVariable_Provide("transition_steps", GV_TransitionSteps, SV_TransitionSteps);
    BuiltinVariable_Provide("score", GV_RunInt<&Run_Command::score>, SV_RunInt<&Run_Command::score>);
    BuiltinVariable_Provide("lives", GV_RunInt<&Run_Command::lives>, SV_Lives);
    BuiltinVariable_Provide("health", GV_Health, SV_Health);
    BuiltinVariable_Provide("game_id", GV_GameId, nullptr);
    BuiltinVariable_Provide("game_display_name", GV_GameDisplayName, nullptr);
    BuiltinVariable_Provide("game_project_name", GV_GameProjectName, nullptr);
    BuiltinVariable_Provide("game_save_id", GV_GameSaveId, nullptr);
    BuiltinVariable_Provide("working_directory", GV_WorkingDirectory, nullptr);
    BuiltinVariable_Provide("program_directory", GV_ProgramDirectory, nullptr);
    BuiltinVariable_Provide("cursor_sprite", GV_RunInt<&Run_Command::cursorSprite>, SV_RunInt<&Run_Command::cursorSprite>);
    // Needs its own setter for the extra mark; show_lives and show_health use the shared one.
    BuiltinVariable_Provide("show_score", GV_RunFlag<&Run_Command::showScore>, SV_ShowScore);
    BuiltinVariable_Provide("show_lives", GV_RunFlag<&Run_Command::showLives>, SV_RunFlag<&Run_Command::showLives>);
    BuiltinVariable_Provide("show_health", GV_RunFlag<&Run_Command::showHealth>, SV_RunFlag<&Run_Command::showHealth>);
    BuiltinVariable_Provide(
        "caption_score", GV_Caption<&Run_Command::captionScore>, SV_Caption<&Run_Command::captionScore>);
    BuiltinVariable_Provide(
        "caption_lives", GV_Caption<&Run_Command::captionLives>, SV_Caption<&Run_Command::captionLives>);
    BuiltinVariable_Provide(
        "caption_health", GV_Caption<&Run_Command::captionHealth>, SV_Caption<&Run_Command::captionHealth>);
    BuiltinVariable_Provide("fps", GV_Fps, nullptr);
    BuiltinVariable_Provide("delta_time", GV_DeltaTime, nullptr);
}

// Each group registers its own names, so a new group of variables needs its call added here.
void Runner_ProvideAllVariables()
{
    Instance_ProvideVariables();
    PhysicsBuiltin_ProvideVariables();
    Script_ProvideVariables();
    Runner_ProvideVariables();
    Room_ProvideVariables();
    Input_ProvideVariables();
    Gpu_ProvideVariables();
    PlatformServices_RegisterVariables();
}
