// The camera manager: ids through loading and rooms, the builtins, and the saved camera block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera_support.h"
#include "core/function_object.h"
#include "data/buffer.h"
#include "gpu/camera.h"
#include "room/camera_builtins.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "support/scoped_room.h"
#include "support/builtin_calls.h"

namespace {

// Checks how the camera manager hands out ids, frees cameras and saves them. Load imitates the
// loader: a default camera, then eight cameras for each room definition, and a search start that
// keeps later ids above them. Enter gives a room its own copies and starts it; Leave marks the
// copies to keep or drop and ends it. The later tests call the camera and view builtins, then
// write the whole list to a buffer, read it back and damage it. Manager, builtin table and running
// room are global, so each test begins and ends with a reset.
class CameraManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CameraTest_Reset();
        Code_Function_Free();
        Camera_RegisterFunctions();
    }
    void TearDown() override
    {
        CameraTest_Reset();
        Code_Function_Free();
        // Tests point g_RunRoom at rooms on their own stack, which no longer exist at this point.
        g_RunRoom = nullptr;
    }
    // What the loader does: the default camera, then one camera per view of each room record.
    void Load(int32_t rooms)
    {
        CameraManager_Clear();
        // The default camera is made straight after the clear so that it takes id 0 and the
        // definitions follow from 1.
        g_DefaultCameraId = CameraManager_CreateCamera()->id;
        for (int32_t r = 0; r < rooms; r++) {
            for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++) {
                // The second word becomes the view's x. 10 * v differs for each view, so a copy
                // can be matched to the definition it came from.
                const int32_t record[14] = {1, 10 * v, 0, 320, 240, 0, 0, 640, 480, 32, 32, -1, -1, -1};
                m_definitions[r][v] = CameraManager_CreateFromRoomView(record)->id;
            }
        }
        // Moves the start of the search up to the last loaded camera. After Load(3) that is 24, so
        // the cameras a room makes get ids from 25 on.
        CameraManager_SetFirstSearch(CameraManager_GetCacheIndex());
    }
    // A room instance made from definition r and started, as the room system will.
    void Enter(CRoom* room, int32_t r)
    {
        for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++) {
            // The room gets a copy, never the definition itself, so the definition can serve the
            // next entry unchanged. If no copy could be made the view holds -1.
            CCamera* copy = CameraManager_DuplicateCamera(m_definitions[r][v]);
            room->m_views[v].cameraId = copy ? copy->id : -1;
        }
        g_RunRoom = room;
        // The views must have their cameras and g_RunRoom must be set before the room starts.
        CameraManager_RoomStart();
    }
    void Leave(CRoom* room)
    {
        // The keep flags have to be set before RoomEnd, which decides by them what to free. A view
        // whose camera has been destroyed meanwhile is skipped.
        for (const CRoomView& view : room->m_views)
            if (CCamera* camera = CameraManager_GetCamera(view.cameraId))
                camera->keep = room->m_persistent;
        CameraManager_RoomEnd();
    }
    std::vector<int32_t> Ids()
    {
        // Collected in list order with free entries left out, so a comparison checks both which
        // cameras exist and the order of their slots.
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < g_CameraManager.capacity; i++)
            if (g_CameraManager.list[i])
                ids.push_back(g_CameraManager.list[i]->id);
        return ids;
    }
    // Room for three definitions, the most that Load may be asked for.
    int32_t m_definitions[3][ROOM_VIEW_COUNT] = {};
};

} // namespace

TEST_F(CameraManagerTest, LoadedAndRoomCamerasTakeTheirIdsAndRoomEndFreesTheCopies)
{
    Load(3);
    EXPECT_EQ(g_DefaultCameraId, 0);
    EXPECT_EQ(m_definitions[0][0], 1);
    // Room 2, view 7: 1 + 2 * 8 + 7 = 24, the last of the 25 loaded cameras.
    EXPECT_EQ(m_definitions[2][7], 24);
    EXPECT_EQ(g_CameraManager.firstSearch, 24);
    EXPECT_EQ(g_CameraManager.capacity, 32);

    ScopedRoom first, second;
    Enter(&first, 0);
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++)
        EXPECT_EQ(first.m_views[v].cameraId, 25 + v);
    // The 25 loaded cameras fit in 32 entries; the room's eight copies make 33, and the list goes
    // to 64.
    EXPECT_EQ(g_CameraManager.capacity, 64);
    // Entry 0 is the default camera and entry 8 the camera of view 7, whose id is 25 + 7 = 32.
    EXPECT_EQ(g_CameraManager.fixed[0], CameraManager_GetCamera(0));
    EXPECT_EQ(g_CameraManager.fixed[8], CameraManager_GetCamera(32));
    // Id 26 is the copy for view 1, so its x is 10 * 1. The tolerance of 0 below asks for the very
    // same matrix, not one rebuilt with rounding.
    CCamera* copy = CameraManager_GetCamera(26);
    EXPECT_TRUE(copy->roomMade);
    EXPECT_EQ(copy->viewX, 10.0f);
    ExpectMatrixNear(copy->view, CameraManager_GetCamera(m_definitions[0][1])->view, 0.0f);
    EXPECT_NE(CameraManager_GetHostInstance(), nullptr);

    Leave(&first);
    // The 25 loaded cameras remain; the eight copies went with the room.
    EXPECT_EQ(CameraTest_Count(), 25);
    EXPECT_EQ(CameraManager_GetHostInstance(), nullptr);
    Enter(&second, 1);
    // The freed ids 25 to 32 are handed out again, so an id must not be kept past the end of its
    // room.
    EXPECT_EQ(second.m_views[0].cameraId, 25);
    EXPECT_EQ(second.m_views[7].cameraId, 32);
    Leave(&second);
}

// A game loaded after another in the same process numbers its cameras afresh: the list it clears no
// longer holds the cameras the first load kept below the search, nor its default camera, whose id the
// first camera made after the clear takes.
TEST_F(CameraManagerTest, ASecondLoadNumbersItsCamerasFromTheDefaultCameraAgain)
{
    Load(3);
    // After Load the search starts at 24. The clear has to undo that too, or the next camera would
    // not get id 0.
    CameraManager_Clear();
    CCamera* made = CameraManager_CreateCamera();
    EXPECT_EQ(made->id, 0);
    EXPECT_NE(CameraManager_GetCamera(g_DefaultCameraId), made) << "a camera made after the clear is no default";
    // Load clears once more, so `made` is gone and must not be used from here on.
    Load(1);
    EXPECT_EQ(g_DefaultCameraId, 0);
    EXPECT_EQ(m_definitions[0][0], 1);
    EXPECT_EQ(m_definitions[0][7], 8);
    // One room this time: the default camera and eight definitions end at id 8.
    EXPECT_EQ(g_CameraManager.firstSearch, 8);
}

TEST_F(CameraManagerTest, APersistentRoomKeepsItsCamerasUntilItStopsBeingPersistent)
{
    Load(2);
    ScopedRoom kept, other;
    kept.m_persistent = true;
    Enter(&kept, 0);
    Leave(&kept);
    // 1 + 2 * 8 = 17 loaded cameras, plus the eight copies that the persistent room keeps as 17 to
    // 24.
    EXPECT_EQ(CameraTest_Count(), 17 + 8);
    Enter(&other, 1);
    EXPECT_EQ(other.m_views[0].cameraId, 25) << "the kept copies still hold 17..24";
    Leave(&other);
    // The room is re-entered by hand, because Enter would give its views a second set of copies
    // and lose track of the kept ones.
    g_RunRoom = &kept;
    CameraManager_RoomStart();
    // Leave copies this flag to the cameras' keep flags, so the copies are freed this time and the
    // 17 loaded cameras are left.
    kept.m_persistent = false;
    Leave(&kept);
    EXPECT_EQ(CameraTest_Count(), 17);
}

TEST_F(CameraManagerTest, DestroyingTheActiveCameraLeavesNoneActive)
{
    double id = CameraTest_Real("camera_create", {});
    CameraManager_SetActiveCamera(int32_t(id));
    EXPECT_EQ(CameraTest_Real("camera_get_active", {}), id);
    CameraTest_Real("camera_destroy", {V_Real(id)});
    // The active camera reads as -1 once it is destroyed, instead of still giving the old id.
    EXPECT_EQ(CameraTest_Real("camera_get_active", {}), -1.0);
    EXPECT_EQ(CameraManager_GetCamera(int32_t(id)), nullptr);
    // The default camera's getter follows its camera too.
    double other = CameraTest_Real("camera_create", {});
    CameraTest_Real("camera_set_default", {V_Real(other)});
    // 999 names no camera, and the default stays as it was.
    CameraTest_Real("camera_set_default", {V_Real(999)});
    EXPECT_EQ(CameraTest_Real("camera_get_default", {}), other);
    CameraTest_Real("camera_destroy", {V_Real(other)});
    EXPECT_EQ(CameraTest_Real("camera_get_default", {}), -1.0);
}

// At exit the manager lets go of every camera and its list; a game started after that gets ids from 0.
TEST_F(CameraManagerTest, ShutdownFreesEveryCameraAndTheListGrowsAgain)
{
    Load(1);
    // Makes a camera active so that the shutdown has a reference to drop as well as a list.
    CameraManager_SetActiveCamera(3);
    CameraManager_Shutdown();
    EXPECT_EQ(g_CameraManager.capacity, 0);
    EXPECT_EQ(g_CameraManager.list, nullptr);
    EXPECT_EQ(CameraManager_GetActiveCamera(), nullptr);
    EXPECT_EQ(CameraManager_GetCamera(3), nullptr);
    // Load had moved the search start to 8; it goes back to 0 so that the ids below count from the
    // bottom.
    CameraManager_SetFirstSearch(0);
    for (int32_t expected = 0; expected < 3; expected++)
        EXPECT_EQ(CameraManager_CreateCamera()->id, expected);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2}));

    // Before start-up the manager is as the program loaded it: no list at all. A camera made then is
    // entered like any other.
    CameraManager_Shutdown();
    // Everything is null or zero, with -1 in the last field. The first camera must get by without
    // an existing list.
    g_CameraManager = CCameraManager{nullptr, nullptr, nullptr, {}, 0, 0, -1};
    CCamera* early = CameraManager_CreateCamera();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->id, 0);
    EXPECT_EQ(CameraManager_GetCamera(0), early);
    // Growing from a capacity of 0 has to give one entry; doubling alone would stay at 0.
    EXPECT_EQ(g_CameraManager.capacity, 1);
    CameraManager_Init();
    EXPECT_EQ(g_CameraManager.list, nullptr) << "start-up begins an empty list";
    // Init has let go of the list that `early` was in, so ids begin at 0 again.
    EXPECT_EQ(CameraManager_CreateCamera()->id, 0);
}

TEST_F(CameraManagerTest, BuiltinsAreRegisteredInTableOrder)
{
    // The last index is 46, so 47 functions in all. Counting them and pinning a few positions
    // catches an entry added, dropped or moved.
    EXPECT_EQ(Code_Function_Count(), 47);
    const char* anchors[][2] = {{"camera_create", "0"}, {"camera_set_view_mat", "7"}, {"camera_get_view_mat", "18"},
        {"camera_get_view_target", "32"}, {"view_get_camera", "33"}, {"view_set_camera", "40"},
        {"view_set_surface_id", "46"}};
    for (auto& anchor : anchors) {
        int32_t index = -1;
        EXPECT_TRUE(Code_Function_Find(anchor[0], &index));
        // The expected index is kept as text because the anchor table holds strings, and is
        // converted here.
        EXPECT_EQ(index, std::atoi(anchor[1])) << anchor[0];
    }
    int32_t index = -1;
    // The full setter is not in the table by name; compiled code calls it directly as
    // F_CameraSetView.
    EXPECT_FALSE(Code_Function_Find("camera_set_view", &index));
}

TEST_F(CameraManagerTest, BuiltinArgumentChecks)
{
    EXPECT_EQ(Raised([] { CameraTest_Real("camera_create", {V_Real(1)}); }),
        "camera_create() - doesn't take any arguments");
    EXPECT_EQ(Raised([] { CameraTest_Real("camera_create_view", {V_Real(0), V_Real(0), V_Real(320)}); }),
        "camera_create_view() - must have at least 4 arguments");
    EXPECT_EQ(Raised([] { CameraTest_Real("camera_get_view_x", {}); }),
        "camera_get_view_x() - wrong number of arguments");
    {
        // When the error is caught, the builtin returns -1 instead of stopping the call.
        CatchingScope catching;
        EXPECT_EQ(CameraTest_Real("camera_destroy", {}), -1.0);
    }

    // Four arguments are the minimum; speed, border and target take the defaults checked below.
    double id = CameraTest_Real("camera_create_view", {V_Real(0), V_Real(0), V_Real(320), V_Real(240)});
    CCamera* camera = CameraManager_GetCamera(int32_t(id));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(CameraTest_Real("camera_get_view_speed_x", {V_Real(id)}), -1.0);
    EXPECT_EQ(CameraTest_Real("camera_get_view_speed_y", {V_Real(id)}), -1.0);
    EXPECT_EQ(CameraTest_Real("camera_get_view_border_x", {V_Real(id)}), 0.0);
    EXPECT_EQ(CameraTest_Real("camera_get_view_target", {V_Real(id)}), -1.0);
    EXPECT_EQ(CameraTest_Real("camera_get_view_width", {V_Real(id)}), 320.0);
    EXPECT_FALSE(camera->dirty);
    // The centre of a 320-wide view at 0 is 160, so the matrices were made during the create call,
    // not on a later update.
    EXPECT_NEAR(camera->invView.m[12], 160.0f, 1e-3f) << "built at once";

    // Speed, border and target setters leave the camera clean; position marks it.
    CameraTest_Real("camera_set_view_speed", {V_Real(id), V_Real(4), V_Real(5)});
    CameraTest_Real("camera_set_view_border", {V_Real(id), V_Real(4), V_Real(5)});
    CameraTest_Real("camera_set_view_target", {V_Real(id), V_Real(3)});
    EXPECT_FALSE(camera->dirty);
    CameraTest_Real("camera_set_view_angle", {V_Real(id), V_Real(30)});
    EXPECT_TRUE(camera->dirty);

    RValue short15 = V_Kind(VALUE_UNDEFINED);
    Matrix identity;
    Matrix_Identity(&identity);
    ScriptMatrix_Make(&short15, &identity);
    // A proper 16-entry matrix array with its length lowered by hand, which leaves the length as
    // the one thing wrong with it.
    short15.arr->m_length = 15;
    EXPECT_EQ(Raised([&] { CameraTest_Real("camera_set_view_mat", {V_Real(id), short15}); }),
        "camera_set_view_mat() - must be 16 entries in array");
    EXPECT_EQ(Raised([&] { CameraTest_Real("camera_set_view_mat", {V_Real(id), V_Real(1)}); }),
        "camera_set_view_mat() - array invalid (has it been created properly?)");
    double result = 0;
    // The second argument is no array, yet nothing is raised: an unknown camera ends the call with
    // -1 before the array is looked at.
    EXPECT_EQ(Raised([&] { result = CameraTest_Real("camera_set_view_mat", {V_Real(99), V_Real(1)}); }), "<none>");
    EXPECT_EQ(result, -1.0);
    // The real length is put back so that the release deals with the array as it was made.
    short15.arr->m_length = 16;
    RValue_Release(&short15);
}

// The eleven-argument form compiled code calls directly: every field, then dirty.
TEST_F(CameraManagerTest, SetViewSetsEveryFieldAndMarksTheCamera)
{
    // Calls the function itself, not through the name table, which has no entry for it. A result
    // that is not a number becomes -12345, so it cannot be mistaken for the expected -1.
    auto call = [](std::vector<RValue> args) {
        RValue result = Builtin_CallFunction(F_CameraSetView, std::move(args));
        double value = result.kind == VALUE_REAL ? result.real : -12345.0;
        RValue_Release(&result);
        return value;
    };
    CCamera* camera = CameraManager_CreateCamera();
    double id = camera->id;
    // In order: camera, x, y, width, height, speed x and y, border x and y, angle, target. The ten
    // values after the id all differ, so two swapped fields would show in the getters.
    EXPECT_EQ(call({V_Real(id), V_Real(10), V_Real(20), V_Real(320), V_Real(240), V_Real(4), V_Real(5),
                  V_Real(32), V_Real(48), V_Real(30), V_Real(100007)}),
        -1.0);
    struct Field {
        const char* getter;
        double expected;
    } fields[] = {{"camera_get_view_x", 10}, {"camera_get_view_y", 20}, {"camera_get_view_width", 320},
        {"camera_get_view_height", 240}, {"camera_get_view_speed_x", 4}, {"camera_get_view_speed_y", 5},
        {"camera_get_view_border_x", 32}, {"camera_get_view_border_y", 48}, {"camera_get_view_angle", 30},
        {"camera_get_view_target", 100007}};
    for (const Field& field : fields)
        EXPECT_EQ(CameraTest_Real(field.getter, {V_Real(id)}), field.expected) << field.getter;
    EXPECT_TRUE(camera->dirty);

    // Exactly eleven arguments; an unknown camera is left alone.
    for (int count : {0, 10, 12}) {
        // Each slot is filled with a valid camera id, which leaves the argument count as the one
        // reason to refuse.
        std::vector<RValue> args(size_t(count), V_Real(id));
        EXPECT_EQ(Raised([&] { call(args); }), "camera_set_view() - wrong number of arguments") << count;
    }
    std::vector<RValue> unknown(11, V_Real(1));
    unknown[0] = V_Real(99);
    EXPECT_EQ(Raised([&] { EXPECT_EQ(call(unknown), -1.0); }), "<none>");
    // The unknown call passed 1 as x; reading 10 here shows that the existing camera was not
    // touched in its place.
    EXPECT_EQ(CameraTest_Real("camera_get_view_x", {V_Real(id)}), 10.0);
}

TEST_F(CameraManagerTest, ViewBuiltinsWorkOnTheRunningRoomsViews)
{
    // With no room running there are no views to read, and the getters answer -1.
    EXPECT_EQ(CameraTest_Real("view_get_camera", {V_Real(0)}), -1.0);
    EXPECT_EQ(CameraTest_Real("view_get_wport", {V_Real(3)}), -1.0);
    ScopedRoom room;
    g_RunRoom = &room;
    room.m_views[0].cameraId = 12;
    room.m_views[3].wport = 200;
    // Index 9 is past the last view and -1 before the first; both read view 0, whose camera is 12.
    EXPECT_EQ(CameraTest_Real("view_get_camera", {V_Real(9)}), 12.0);
    EXPECT_EQ(CameraTest_Real("view_get_camera", {V_Real(-1)}), 12.0);
    EXPECT_EQ(CameraTest_Real("view_get_wport", {V_Real(3)}), 200.0);
    Builtin_CallKeeping("view_set_hport", {V_Real(3), V_Real(99.6)});
    // The port size is rounded, not cut off: 99.6 becomes 100.
    EXPECT_EQ(room.m_views[3].hport, 100);
    // The visible flag is the rounded value above 0, as the view_visible variable stores it.
    struct {
        double value;
        bool visible;
    } flags[] = {{0.2, false}, {0.5, false}, {0.51, true}, {1, true}, {-1, false}};
    for (const auto& row : flags) {
        // The flag starts as the opposite of what is expected, so a call that stored nothing would
        // fail. In the table 0.5 rounds to 0 and stays hidden, while 0.51 rounds to 1.
        room.m_views[2].visible = !row.visible;
        Builtin_CallKeeping("view_set_visible", {V_Real(2), V_Real(row.value)});
        EXPECT_EQ(room.m_views[2].visible, row.visible) << row.value;
        EXPECT_EQ(CameraTest_Real("view_get_visible", {V_Real(2)}), row.visible ? 1.0 : 0.0) << row.value;
    }
}

namespace {

// Exists so that a method value can be made for the save test, which stores it in a camera without
// calling it.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The block's words as the buffer holds them.
std::vector<uint32_t> Words(const IBuffer& buffer)
{
    // Whole words are enough because the block is made of 4-byte values.
    std::vector<uint32_t> words(size_t(buffer.m_usedSize / 4));
    std::memcpy(words.data(), buffer.m_data, words.size() * 4);
    return words;
}

// The bits of a float as the block stores them, so that floats compare exactly: 1.5 is 0x3FC00000.
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

} // namespace

TEST_F(CameraManagerTest, SavedCamerasComeBackUnderTheirIds)
{
    for (int i = 0; i < 6; i++) {
        CCamera* camera = CameraManager_CreateCamera();
        // Values vary with i so that records read back in the wrong order, or under the wrong id,
        // do not match.
        camera->viewX = float(10 * i), camera->viewY = 5, camera->viewWidth = 320, camera->viewHeight = 200;
        camera->speedX = float(i), camera->borderY = 7, camera->angle = float(i) * 3, camera->target = 100 + i;
        Camera_Rebuild(camera);
        RValue script = V_Real(40 + i);
        Camera_SetBeginScript(camera, &script);
    }
    // Leaves a gap of three free entries between cameras 1 and 5, which the block has to carry for
    // 5 to come back as 5.
    for (int32_t id : {2, 3, 4})
        CameraManager_DestroyCamera(id);
    RValue method = V_Kind(VALUE_OBJECT);
    method.obj = FunctionObject_NewNative(Nothing, 0);
    Camera_SetUpdateScript(CameraManager_GetCamera(5), &method);
    // Set without changing anything else, so the comparison below also shows that the flag itself
    // is saved.
    CameraManager_GetCamera(1)->dirty = true;

    // Copies by value, because the clear frees the cameras. Camera 5's copy still refers to its
    // method, which may be gone by the time of the checks, so its update script must not be read
    // from here.
    std::vector<CCamera> before;
    for (int32_t id : {0, 1, 5})
        before.push_back(*CameraManager_GetCamera(id));
    IBuffer buffer(64, BUFFER_GROW, 1);
    CameraManager_Write(&buffer);
    CameraManager_Clear();
    CameraManager_CreateCamera()->viewX = 999; // replaced by the read
    // Writing left the position at the end of the block, and the read starts from the current
    // position.
    buffer.Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(CameraManager_Read(&buffer));

    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 5}));
    for (const CCamera& old : before) {
        CCamera* camera = CameraManager_GetCamera(old.id);
        ASSERT_NE(camera, nullptr);
        // A tolerance of 0 holds because the matrices are stored as they are and not rebuilt from
        // the rectangle.
        ExpectMatrixNear(camera->view, old.view, 0.0f);
        ExpectMatrixNear(camera->projection, old.projection, 0.0f);
        ExpectMatrixNear(camera->invViewProjection, old.invViewProjection, 0.0f);
        EXPECT_EQ(camera->viewX, old.viewX);
        EXPECT_EQ(camera->angle, old.angle);
        EXPECT_EQ(camera->speedX, old.speedX);
        EXPECT_EQ(camera->borderY, old.borderY);
        EXPECT_EQ(camera->target, old.target);
        EXPECT_EQ(camera->dirty, old.dirty);
        EXPECT_EQ(camera->beginScript.real, old.beginScript.real);
    }
    // A method has no script number to store, so the camera comes back as if no update script were
    // set.
    EXPECT_EQ(CameraManager_GetCamera(5)->updateScript.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(CameraManager_GetCamera(5)->updateScript.real, -1.0) << "methods are not saved";
}

TEST_F(CameraManagerTest, ASmallBlockWordForWord)
{
    CCamera* camera = CameraManager_CreateCamera();
    camera->viewX = 1.5f, camera->speedX = -1, camera->target = 7;
    RValue end = V_Real(12);
    Camera_SetEndScript(camera, &end);
    IBuffer buffer(16, BUFFER_GROW, 1);
    CameraManager_Write(&buffer);

    // The list keeps the capacity it grew to in earlier cases; the free entries are single 0 words.
    std::vector<uint32_t> expected = {uint32_t(g_CameraManager.capacity), 1, 0};
    // Pins the order of the six matrices in the block: each group of three has projection, view
    // and then their product, with the inverses second.
    const Matrix* matrices[6] = {&camera->projection, &camera->view, &camera->viewProjection, &camera->invProjection,
        &camera->invView, &camera->invViewProjection};
    for (const Matrix* m : matrices)
        for (float e : m->m)
            expected.push_back(FloatWord(e));
    // The nine floats of the record; x is the first and the horizontal speed the fifth.
    for (float f : {1.5f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f})
        expected.push_back(FloatWord(f));
    // The target leads, and the end script's 12 stands between two -1 words for the scripts that
    // were not set.
    for (int32_t w : {7, -1, 12, -1, 1, 0})
        expected.push_back(uint32_t(w));
    expected.resize(expected.size() + size_t(g_CameraManager.capacity - 1), 0);
    EXPECT_EQ(Words(buffer), expected);
    // Three words up to the id, 6 * 16 = 96 matrix entries, 9 floats, 6 integers and one word for
    // each free entry. With a capacity of 1 that is 114 words, or 456 bytes.
    EXPECT_EQ(buffer.m_usedSize, 4 * (3 + 96 + 9 + 6 + g_CameraManager.capacity - 1));
}

TEST_F(CameraManagerTest, ADamagedBlockFailsAndKeepsTheCameras)
{
    CameraManager_CreateCamera();
    CameraManager_CreateCamera();
    IBuffer good(16, BUFFER_GROW, 1);
    CameraManager_Write(&good);
    const int32_t idWord = 2; // capacity, present, then the first camera's id
    const uint32_t capacity = uint32_t(g_CameraManager.capacity);

    // One damaged block: the word at index `word` is overwritten with `value`, and the block may
    // then be shortened.
    struct Case {
        const char* what;
        int32_t word;
        uint32_t value;
        int32_t cutTo; // bytes kept; -1 all
    };
    // The check reads the good block through and keeps nothing of it.
    CameraManager_DestroyCamera(1);
    // Camera 1 is in the block but no longer in the manager, so a check that created what it read
    // would bring it back into Ids.
    good.Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(CameraManager_Check(&good));
    // The check went through the whole block, free entries included.
    EXPECT_EQ(good.m_position, good.m_usedSize);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0}));
    // Takes id 1 again, so that the manager holds cameras 0 and 1 for the failure cases.
    CameraManager_CreateCamera();
    good.Seek(BUFFER_SEEK_START, 0);
    // The capacity itself is the first id out of range, since ids run from 0 to capacity - 1. The
    // cut keeps 40 words: three up to the id and 37 matrix entries, so the data ends inside the
    // third matrix.
    const Case cases[] = {
        {"a count beyond the bytes", 0, 0x7FFFFFFF, -1},
        {"a negative count", 0, 0xFFFFFFFF, -1},
        {"an id near 2^31", idWord, 0x7FFFFFF0, -1},
        {"a negative id", idWord, 0xFFFFFFFE, -1},
        {"an id past the block's capacity", idWord, capacity, -1},
        {"a block cut inside a record", 0, 2, 4 * 40},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so that one fault does not carry over to the next.
        IBuffer damaged(good.m_usedSize, BUFFER_FIXED, 1);
        std::memcpy(damaged.m_data, good.m_data, size_t(good.m_usedSize));
        std::memcpy(damaged.m_data + 4 * c.word, &c.value, 4);
        if (c.cutTo >= 0)
            damaged.Resize(c.cutTo);
        EXPECT_FALSE(CameraManager_Check(&damaged)) << c.what;
        // The check has moved the position, and the read must meet the damage from the start of
        // the block.
        damaged.Seek(BUFFER_SEEK_START, 0);
        EXPECT_FALSE(CameraManager_Read(&damaged)) << c.what;
        // A failed read must leave the cameras as they were, so the block has to be found good
        // before the existing list is cleared.
        EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1})) << c.what;
    }
}
