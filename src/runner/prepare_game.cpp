// Preparing the loaded game, step by step, and the builtin registration of the header pass.
#include "anim/anim_setup.h"
#include "audio/audio_setup.h"
#include "core/console.h"
#include "data/data_setup.h"
#include "draw/draw_setup.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "instance/instance_setup.h"
#include "instance/object_table.h"
#include "net/net_setup.h"
#include "physics/physics_setup.h"
#include "room/room_setup.h"
#include "steam/steam.h"
#include "particles/particles_setup.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "runner/command_line.h"
#include "extension/extension_setup.h"
#include "runner/game_header.h"
#include "runner/game_options.h"
#include "runner/high_score.h"
#include "runner/high_score_builtins.h"
#include "runner/process_entry.h"
#include "runner/resource_registration.h"
#include "runner/room_request_builtins.h"
#include "runner/run_state.h"
#include "runner/save_game_builtins.h"
#include "runner/script_prepare.h"
#include "runner/startup.h"
#include "runner/steam_warning_hook.h"
#include "script/code_constant.h"
#include "debugger/debugger_setup.h"

// Runs two parts of start-up from static tables: registering the builtin families and preparing
// the loaded game. Both tables are walked from top to bottom with progress lines on the start-up
// console, so the order of the rows is the order of execution. PrepareGame first resets the run's
// score, lives, cursor, transition and step count, then stops with a message at the first step
// that fails. Registration has no failure path and calls whatever its rows list.
void Run_ResetGameValues()
{
    g_RunCommand.score = 0;
    g_RunCommand.lives = -1;
    g_RunCommand.cursorSprite = -1;
    g_RunCommand.transitionKind = 0;
    g_RunCommand.stepCount = 0;
    // The default cursor, or none when the options hide it (the window's setter applies the options).
    Window_SetCursor(0);
}

static bool Prepare_Audio()
{
    // Both switches, the command line's and the game's own, are handed over before Audio_Init
    // runs.
    Audio_SetSwitches(g_LaunchOptions.noAudio, g_GameOptions.audioOn);
    Audio_Init();
    // Always true, as the step's row has no failure text to show.
    return true;
}

static bool Prepare_AudioGroups()
{
    Audio_PrepareSounds();
    return true;
}

// One row of the preparation. A step whose failure text is null must return true, because
// PrepareGame passes that text to ShowMessage without checking it.
struct PrepareStep {
    const char* logLine;   // null: not logged
    bool (*run)();
    const char* failure;   // null: the step cannot fail
};

// Position matters when adding or moving rows. Prepare_Audio has to stay above
// Prepare_AudioGroups, so that sounds are prepared after Audio_Init has run.
static const PrepareStep g_PrepareSteps[] = {
    {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
    {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
    {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
    {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
    {"Object_Prepare() \n", Object_Prepare, nullptr},
    {"Room_Prepare() \n", Room_Prepare, nullptr},
    {nullptr, Prepare_Audio, nullptr},                            // audio start-up
    {nullptr, Sequence_Prepare, "Failed to prepare Sequences"},   // sequences
    {nullptr, Prepare_AudioGroups, nullptr},                      // audio groups
};

bool PrepareGame()
{
    Run_ResetGameValues();
    for (const PrepareStep& step : g_PrepareSteps) {
        // Written before the step runs, so when a logged step fails or never returns, its name is
        // already on the console.
        if (step.logLine != nullptr)
            g_pStartupConsole->Output("%s", step.logLine);
        if (!step.run()) {
            // The remaining steps are skipped, and what earlier steps prepared is not undone here.
            ShowMessage(step.failure);
            return false;
        }
    }
    g_pStartupConsole->Output("InitGraphics() \n");
    // Reached only when no step failed, so a failed preparation returns without having pushed a
    // GPU state.
    GPUState_Push();
    g_pStartupConsole->Output("Finished PrepareGame() \n");
    return true;
}

// The header's application id is read signed: a negative one starts Steam without writing its file.
static void Run_SteamRegisterFunctions()
{
    // Configuration comes before the registration of the Steam builtins. Through the cast, an id
    // stored as 0xFFFFFFFF arrives as -1.
    Steam_Configure(static_cast<int32_t>(g_GameHeader.steamAppId), GetExecutableName(), Run_SteamWarningHook);
    Steam_RegisterFunctions();
}

// One start-up console line and the registration routines that follow it, in order; a family that has
// no builtins yet leaves its place empty.
struct RegistrationGroup {
    const char* line;
    // Slots a row does not name are null by aggregate initialisation. The "Misc.." row fills all
    // 12, so a further routine there needs a larger bound.
    void (*routines[12])();
};

// The line is only a heading and need not describe all its routines: "HighScore.." loads the saved
// table, while the high-score builtins are registered under "Interaction..", and the Steam ones
// under "Shaders..".
static const RegistrationGroup g_RegistrationGroups[] = {
    {"HighScore..", {HighScore_Load}},
    {"Game..", {Game_RegisterFunctions, MotionGridDraw_RegisterFunction, Game_RegisterQueryFunctions,
                RoomRequest_RegisterFunctions, SaveGame_RegisterFunctions, Game_RegisterTransitionAndShapeFunctions}},
    {"Math..", {Math_RegisterTypeFunctions, MethodBuiltins_Register, Math_RegisterFunctions}},
    {"Graphic..", {Graphics_RegisterFunctions}},
    {"Action..", {}},
    {"File..", {File_RegisterFunctions, Http_RegisterFunctions, File_RegisterJsonFunctions}},
    {"Resource..", {Resource_RegisterFunctions}},
    {"Interaction..", {Interaction_RegisterFunctions, HighScore_RegisterFunctions, Interaction_RegisterInputFunctions}},
    {"3D..", {GPU_RegisterFunctions}},
    {"Particle..", {Particle_RegisterFunctions}},
    {"Misc..", {EventBuiltins_Register, External_RegisterFunctions, Platform_RegisterWindowFunctions,
                Debug_RegisterFunctions, Gif_RegisterFunctions, AlarmBuiltins_Register, VariableBuiltins_Register,
                Misc_RegisterFunctions, Platform_RegisterClipboardFunctions, Misc_RegisterDateFunctions,
                GameSpeedBuiltins_Register, Misc_RegisterExtensionFunctions}},
    {"DS..", {DS_RegisterFunctions}},
    {"Sound..", {Audio_RegisterFunctions}},
    {"Physics..", {Physics_RegisterFunctions}},
    {"Gamepad..", {Gamepad_RegisterFunctions}},
    {"Buffers..", {Buffer_RegisterFunctions, BufferGpu_RegisterFunctions, Buffer_RegisterCompressFunctions,
                   VertexBuffer_RegisterFunctions}},
    {"Networking..", {Network_RegisterFunctions}},
    {"Shaders..", {Shader_RegisterFunctions, VertexFormat_RegisterFunctions, Run_SteamRegisterFunctions, InitPushFunctions}},
    {"Ombi..", {PlatformServices_RegisterFunctions, Win8_RegisterFunctions, Layer_RegisterFunctions}},
};

void InitQSLFunctions()
{
    for (const RegistrationGroup& group : g_RegistrationGroups) {
        g_pStartupConsole->Output("%s", group.line);
        // All 12 slots are visited and the null ones skipped, so "Action.." prints its line and
        // calls nothing.
        for (void (*routine)() : group.routines)
            if (routine != nullptr)
                routine();
    }
    g_pStartupConsole->Output("Fini\n");
}
