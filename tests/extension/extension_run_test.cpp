// Extension packages in a running game: initialisation and finalisation functions at game start, end and
// restart, and a library thread that posts maps through its callbacks to the step's asynchronous pass.
#include "support/run_loop_fixture.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/string_record.h"
#include "data/async_post.h"
#include "data/ds_builtins.h"
#include "data/ds_native.h"
#include "extension/extension.h"
#include "extension/extension_setup.h"
#include "extension_fixture.h"
#include "gpu/graphics.h"
#include "instance/instance_ops.h"
#include "net/net_setup.h"
#include "runner/frame_tick.h"
#include "runner/step.h"
#include "script/script.h"
#include "support/builtin_calls.h"

namespace {

struct FunctionDefinition {
    const char* name;
    int32_t id;
    const char* symbol;
    int32_t argCount;
};

struct FileSpec {
    const char* library;
    const char* init;
    const char* final;
    std::vector<FunctionDefinition> functions;
};

std::vector<std::string> s_ran;  // one line per script run: its name, self and other
std::string s_scriptNames[2];

class ExtensionRun : public RunLoopFixture {
protected:
    void SetUp() override
    {
        RunLoopFixture::SetUp();
        s_ran.clear();
        m_vx = std::make_unique<VxBundle>();
        m_library = m_vx->Add("libvxtest.so");
        Script_Init();
    }
    void TearDown() override
    {
        g_ErrorCatching = true;  // the fixture's game end may meet a missing finalisation function
        RunLoopFixture::TearDown();
        Extension_Free();
        Script_Init();
        m_vx.reset();
        AsyncQueue_FreeAll();
        DS_FreeAll();
    }

    // One package of these files, prepared as the game's preparation does.
    static void Install(const std::vector<FileSpec>& files)
    {
        Extension_Free();
        CExtensionPackage* package = Extension_NewPackage();
        package->SetFileCount(int32_t(files.size()));
        for (size_t i = 0; i < files.size(); i++) {
            CExtensionFile* file = &package->files[i];
            file->fileName = ZyStrDup(files[i].library);
            file->initName = files[i].init ? ZyStrDup(files[i].init) : nullptr;
            file->finalName = files[i].final ? ZyStrDup(files[i].final) : nullptr;
            file->SetFunctionCount(int32_t(files[i].functions.size()));
            for (size_t j = 0; j < files[i].functions.size(); j++) {
                const FunctionDefinition& definition = files[i].functions[j];
                CExtensionFunction* function = &file->functions[j];
                function->name = ZyStrDup(definition.name);
                function->externalName = ZyStrDup(definition.symbol);
                function->id = definition.id;
                function->argCount = definition.argCount;
            }
        }
        g_Extensions.packages =
            static_cast<CExtensionPackage**>(MemoryManager::Alloc(sizeof(CExtensionPackage*), __FILE__, __LINE__, true));
        g_Extensions.packages[0] = package;
        g_Extensions.packageCount = 1;
        Extension_Prepare();
    }

    // Compiled scripts "qsl_Script_<name>" that log their runs.
    void Scripts(const std::vector<const char*>& names)
    {
        Script_Init();
        m_entries.clear();
        for (size_t i = 0; i < names.size() && i < 2; i++) {
            s_scriptNames[i] = names[i];
            m_entries.push_back(GameFunctionEntry{names[i], i == 0 ? Logged<0> : Logged<1>, nullptr});
        }
        g_Scripts.count = int32_t(names.size());
        size_t bytes = sizeof(void*) * names.size();
        g_Scripts.scripts = static_cast<CScript**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        g_Scripts.names = static_cast<char**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        for (size_t i = 0; i < names.size(); i++) {
            g_Scripts.scripts[i] = new CScript();
            g_Scripts.scripts[i]->m_function = &m_entries[i];
            g_Scripts.names[i] = String_Concat("qsl_Script_", names[i]);
        }
    }

    template <int N>
    static void Logged(CInstance* self, CInstance* other, RValue&, int, RValue**)
    {
        CInstance* instance = CInstance_From(self);
        std::string line = s_scriptNames[N] + " ";
        if (instance)
            line += std::to_string(instance->i_id) + " " + std::to_string(instance->i_objindex)
                    + (instance->m_object ? " listed" : " unlisted") + (self == other ? " self=other" : "");
        s_ran.push_back(line);
    }

    int Calls() const { return VxBundle::Calls(m_library); }

    std::unique_ptr<VxBundle> m_vx;
    std::string m_library;
    std::vector<GameFunctionEntry> m_entries;
};

// A compiled script of the name runs, with a temporary instance of id 0 in no list as self and other, even
// where the package has a function of that name; otherwise the package's function is called; an empty
// name is skipped.
TEST_F(ExtensionRun, InitialisationRunsAScriptElseThePackagesFunction)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 2);  // Game Start
    Scripts({"ext_start"});
    Install({{"libvxtest.so", "ext_start", "", {{"ext_start", 0, "vx__r", 0}}},
             {"libvxtest.so", "ext_native", nullptr, {{"ext_native", 1, "vx__t", 0}}},
             {"libvxtest.so", "", "", {}}});
    Link();
    MakeRooms(1);
    Run_StartGame();
    EXPECT_EQ(s_ran, (std::vector<std::string>{"ext_start 0 0 unlisted self=other"}));
    EXPECT_EQ(Calls(), 1) << "the script took ext_start's place; ext_native was called";
    EXPECT_NE(g_RunRoom, nullptr);
}

// A name that is neither raises its message and the game does not start; with catching on, the start
// stops before any room.
TEST_F(ExtensionRun, AnUnknownInitialisationNameStopsTheStart)
{
    Install({{"libvxtest.so", "nowhere_init", nullptr, {{"ext_native", 0, "vx__r", 0}}}});
    Link();
    MakeRooms(1);
    EXPECT_EQ(Raised([] { Run_StartGame(); }), "Could not locate initialization function nowhere_init");
    EXPECT_EQ(g_RunRoom, nullptr);
    {
        CatchingScope catching;
        Run_StartGame();
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_EQ(g_RunRoom, nullptr) << "no room started";
    EXPECT_EQ(Calls(), 0) << "bound, never called";
}

// At game end the finalisation functions run after the rooms are freed; an unknown one stops the rest of
// the clean-up. A restart runs the finalisation functions, then the initialisation functions.
TEST_F(ExtensionRun, FinalisationRunsAtEndAndRestart)
{
    Scripts({"ext_init", "ext_final"});
    Install({{"libvxtest.so", "ext_init", "ext_final", {}}, {"libvxtest.so", nullptr, "vx_count_final", {{"vx_count_final", 0, "vx__r", 0}}}});
    Link();
    MakeRooms(1);
    Run_StartGame();
    ASSERT_EQ(s_ran.size(), 1u);
    s_ran.clear();
    g_PendingRoomChange = ROOM_CHANGE_RESTART;
    Run_ApplyPendingRoomCode();
    EXPECT_EQ(s_ran, (std::vector<std::string>{"ext_final 0 0 unlisted self=other", "ext_init 0 0 unlisted self=other"}));
    EXPECT_EQ(Calls(), 1) << "the second file's finalisation function, once";
    EXPECT_NE(g_RunRoom, nullptr);

    Install({{"libvxtest.so", nullptr, "nowhere_final", {}}});
    {
        CatchingScope catching;
        Run_EndGame();
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_EQ(g_RunRoom, nullptr) << "the rooms went first";
    EXPECT_GT(g_Graphics.stateDepth, 0) << "the rest of the clean-up did not run";
    Install({});
    Run_EndGame();
    EXPECT_EQ(g_Graphics.stateDepth, 0);
}

// The value of key in the map async_load names, as text.
std::string AsyncEntry(const char* key)
{
    RValue result = Builtin_CallFunction(F_DsMapFindValue, {V_Real(g_AsyncLoadMap), V_String(key)});
    char number[32];
    std::snprintf(number, sizeof number, "%g", result.real);
    std::string text = RValue_Kind(&result) == VALUE_STRING ? V_Text(result)
                       : RValue_Kind(&result) == VALUE_REAL ? number
                                                            : "<missing>";
    RValue_Release(&result);
    return text;
}

// Map builtins on the main thread while the library thread builds and posts its maps.
void BusyWithMaps(int rounds)
{
    for (int i = 0; i < rounds; i++) {
        RValue map = V_Kind(VALUE_UNDEFINED);
        F_DsMapCreate(map, nullptr, nullptr, 0, nullptr);
        RValue add[3] = {map, V_String("key"), V_Real(i)};
        RValue ignored = V_Kind(VALUE_UNDEFINED);
        F_DsMapAdd(ignored, nullptr, nullptr, 3, add);
        RValue_Release(&ignored);
        RValue find[2] = {map, V_String("key")};
        F_DsMapFindValue(ignored, nullptr, nullptr, 2, find);
        RValue_Release(&ignored);
        F_DsMapDestroy(ignored, nullptr, nullptr, 1, &map);
        RValue_Release(&add[1]);
        RValue_Release(&find[1]);
    }
}

// A library's registration function gets the four callbacks at every definition. From a thread of its own
// the library makes maps with them and posts each as event 70; the step's asynchronous pass performs
// Other 70 with the map in async_load and destroys the map afterwards.
TEST_F(ExtensionRun, ALibraryThreadPostsMapsToTheAsynchronousPass)
{
    constexpr int POSTS = 20;
    int32_t a = AddObject("a");
    std::vector<std::string> seen;
    On(a, EVENT_OTHER, ASYNC_EVENT_SOCIAL, [&seen](CInstance*) {
        seen.push_back(AsyncEntry("greeting") + " " + AsyncEntry("index") + " " + AsyncEntry("extra") + " "
                       + AsyncEntry("name"));
    });
    Link();
    MakeRooms(1);
    Run_StartGame();
    Run_InstanceCreate(a, 0, 0);
    int32_t liveBefore = DsMap_CountLive();

    int32_t none[NATIVE_MAX_ARGUMENTS] = {};
    EXPECT_GE(Extension_DefineNative("libvxtest.so", "vx_RegisterCallbacks_hook", 1, 4, none, false), 0);
    EXPECT_GE(Extension_DefineNative("libvxtest.so", "vx_RegisterCallbacks_hook", 1, 4, none, false), 0);
    EXPECT_EQ(VxBundle::Counter(m_library, "vx_registration_count"), 2) << "at every definition";
    int32_t post = Extension_DefineNative("libvxtest.so", "vx_post_from_thread", 1, 1, none, false);
    int32_t join = Extension_DefineNative("libvxtest.so", "vx_join_thread", 0, 0, none, false);
    ASSERT_GE(post, 0);
    ASSERT_GE(join, 0);

    RValue count = V_Real(POSTS), result = V_Kind(VALUE_UNDEFINED);
    Extension_CallNative(post, 1, &count, &result);
    ASSERT_EQ(result.real, 1) << "the thread started";
    BusyWithMaps(200);
    Extension_CallNative(join, 0, nullptr, &result);
    ASSERT_EQ(result.real, 1);
    EXPECT_TRUE(seen.empty()) << "nothing is performed before the pass";

    s_log.clear();
    DoAStep();
    std::vector<std::string> expected;
    for (int i = 0; i < POSTS; i++)
        expected.push_back("hello " + std::to_string(i) + " 2.5 vx");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(DsMap_CountLive(), liveBefore) << "every posted map was destroyed after its event";
    EXPECT_EQ(g_AsyncLoadMap, -1);
}

}  // namespace
