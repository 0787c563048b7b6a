// The end of a pass: input shutdown and the freeing of everything the game made, in a fixed order.
#include "anim/anim_setup.h"
#include "audio/audio_setup.h"
#include "core/gc.h"
#include "data/buffer.h"
#include "data/data_setup.h"
#include "data/ds_native.h"
#include "draw/draw_setup.h"
#include "room/room_setup.h"
#include "sprite/sprite_table.h"
#include "gpu/camera.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "instance/path_table.h"
#include "steam/steam.h"
#include "physics_world/physics_world_setup.h"
#include "particles/particles_setup.h"
#include "platform/platform_setup.h"
#include "room/layer_manager.h"
#include "extension/extension_setup.h"
#include "instance/room_entry.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "runner/high_score.h"
#include "runner/language.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/startup.h"
#include "runner/tag_manager.h"
#include "runner/runner_variables.h"
#include "object/object_setup.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_constant.h"
#include "script/code_unit.h"
#include "script/profiler.h"
#include "instance/instance_setup.h"
#include "net/net_setup.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "vm/vm_breakpoints.h"
#include "skeleton/skeleton_errors.h"

void Runner_ShutdownInput()
{
    try {
        IO_End();
        // The final dump names its builtins: the builtin table is still there.
        Profiler_Shutdown();
    } catch (const ZyQSLException& exception) {
        HandleUncaughtException(exception);
    }
}

static void Runner_FreeSteps()
{
    // The sound layer stops reading entries, group files and buffers before they are freed.
    Audio_Quit();
    Gesture_Shutdown();
    // Posts still waiting for an achievement service are kept for the next run.
    AchievementCache_Save();
    AchievementCache_Clear();
    Network_Shutdown();
    Steam_Shutdown();
    SequenceManager_FreeAll();
    HighScore_Shutdown();
    Code_Constant_Free();
    Code_Function_Free();
    Code_Shutdown();
    MPGrid_FreeAll();
    Run_FreeRoomRecords();
    Room_Shutdown();
    // The rooms' worlds are gone: what is left of their fixtures and joints goes with them.
    Physics_DeleteAllFixtures();
    Physics_DeleteAllJointRecords();
    Instance_DeleteAll();
    InstanceIdMap_Clear();
    Run_FreeCarried();
    RTree_Free();
    Collision_FreePairList();
    Object_FreeEventLists();
    Object_FreeAll();
    Particle_Shutdown();
    Sprite_Free();
    // The collector frees its roots below: a next game in this process must not find this one's prototype.
    NineSlice_ResetPrototype();
    VertexFormat_FreeAll();
    // Shader records point into the game image.
    Shader_FreeAll();
    VertexBuffer_DeleteAll();
    Background_Shutdown();
    ChunkWalk_FreeTextures();
    Script_Free();
    Variable_Shutdown();
    RunnerVariables_FreeWorkingDirectory();
    // Chunk fonts' glyphs lie in the game image.
    Font_Shutdown();
    Draw_ResetStateAndFont();
    Code_FreeTable();
    ChunkWalk_FreeCode();
    // Text files still open are written out with the binary ones.
    File_CloseAllText();
    File_CloseAllBinary();
    TimeLine_Free();
    Skeleton_ClearErrors();
    // Both point into the game image: they go before it.
    TagManager_Free();
    Language_Free();
    // Records only: the libraries stay open to the end.
    Extension_Free();
    Extension_FreeNativeTable();
    Runner_ReleaseGameData();
    Profiler_Free();
    Graphics_Shutdown();
    CameraManager_Shutdown();
    AsyncSaveLoad_FreeAll();
    AsyncQueue_FreeAll();
    VM_Shutdown();
    // A GIF the game began and never saved holds its frames and its output buffer.
    Gif_FreeAll();
    Buffer_FreeAll();
    GC_ReleaseGlobals();
    JS_ReleaseGlobals();
    DS_FreeAll();
    GC_CollectAll();
    GC_Reset();
    // The layer records pooled for every room go last, once nothing can hand one back.
    CLayerManager::FreePools();
}

void Runner_FreeAll()
{
    try {
        Runner_FreeSteps();
    } catch (const ZyQSLException& exception) {
        HandleUncaughtException(exception);
    }
}

void Runner_ReleaseGameData()
{
    Path_FreeAll();
    TimeLine_Free();
    ChunkWalk_ForgetFile();
    GameFile_Release();
}
