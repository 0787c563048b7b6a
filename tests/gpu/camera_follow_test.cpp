// Cameras in a running room: following a target, update scripts, begin scripts and their proxy.
#include <gtest/gtest.h>

#include "support/collector_fixture.h"
#include "camera_support.h"
#include "core/function_object.h"
#include "instance/instance.h"
#include "instance/room_entry.h"
#include "room/room_setup.h"
#include "room/room_operations.h"
#include "script/event.h"
#include "support/room_fixture.h"
#include "script/script.h"

namespace {

// Places instances in a running room, lets cameras follow them or run scripts, and checks where
// the view rectangle ends up. Following builds a camera from plain numbers, Camera_Update moves
// it, and the tests read back its rectangle and matrices. The script tests share g_seen: the
// callbacks record there what they saw during the call, because g_EventObject is put back once the
// call returns. The proxy test uses a fixture of its own, built on the garbage collector's.
class CameraFollow : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        CameraTest_Reset();
        Code_Function_Free();
        Camera_RegisterFunctions();
        m_object = Object_Add("ship");
    }
    void TearDown() override
    {
        CameraTest_Reset();
        Code_Function_Free();
        // A test points g_Scripts at arrays on its own stack. They are gone when TearDown runs, so
        // the table is cleared before anything else can look a script up.
        g_Scripts = ScriptTable{};
        RoomFixture::TearDown();
    }
    CCamera* Following(float x, float y, float w, float h, float border, float speedX, float speedY, int32_t target)
    {
        CCamera* camera = CameraManager_CreateCamera();
        camera->viewX = x, camera->viewY = y, camera->viewWidth = w, camera->viewHeight = h;
        camera->borderX = camera->borderY = border;
        camera->speedX = speedX, camera->speedY = speedY;
        camera->target = target;
        // The fields are written directly, which does not bring the matrices up to date, so they
        // are built here before the first update. One border value serves both axes.
        Camera_Rebuild(camera);
        return camera;
    }
    int32_t m_object = 0;
};

} // namespace

TEST_F(CameraFollow, TheRectangleFollowsByBorderClampAndSpeed)
{
    struct Case {
        const char* what;
        int32_t roomW, roomH;
        float x, y, w, h, border, speedX, speedY;
        float targetX, targetY;
        float endX, endY;
    };
    // Row 1: the target at 560 less border 100 gives x 460, while y 700 already lies between 600
    // and 880 and stays. Row 2: 1100 + 100 - 640 = 560. Row 3: border 320 is more than half the
    // height, so y centres too, 700 - 240 = 460. Row 4: (640 - 800) / 2 = -160. Row 5: 2000 + 100
    // - 480 = 1620.
    const Case cases[] = {
        {"border 100 keeps the target 100 from the left", 4000, 4000, 500, 500, 640, 480, 100, -1, -1, 560, 700, 460, 500},
        {"border 100 keeps the target 100 from the right", 4000, 4000, 500, 500, 640, 480, 100, -1, -1, 1100, 700, 560, 500},
        {"a border of half the width centres", 4000, 4000, 500, 500, 640, 480, 320, -1, -1, 1000, 700, 680, 460},
        {"a view larger than the room ends before 0", 640, 480, 0, 0, 800, 600, 0, -1, -1, 320, 240, -160, -120},
        {"speed 0 freezes, speed -1 jumps", 4000, 4000, 500, 500, 640, 480, 100, 0, -1, 2000, 2000, 500, 1620},
        {"a speed limits the move", 4000, 4000, 500, 500, 640, 480, 100, 7, 3, 2000, 2000, 507, 503},
        {"the room clamps at 0 first", 4000, 4000, 50, 50, 640, 480, 100, -1, -1, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        m_room.m_width = c.roomW, m_room.m_height = c.roomH;
        CInstance* ship = RoomEntry_AddInstance(&m_room, m_object, c.targetX, c.targetY);
        CCamera* camera = Following(c.x, c.y, c.w, c.h, c.border, c.speedX, c.speedY, m_object);
        Camera_Update(camera);
        EXPECT_EQ(camera->viewX, c.endX) << c.what;
        EXPECT_EQ(camera->viewY, c.endY) << c.what;
        // The matrices are rebuilt around the new rectangle.
        EXPECT_NEAR(camera->invView.m[12], c.endX + c.w / 2, 1e-2f) << c.what;
        // Camera and ship both go before the next row. A ship left behind would be the first
        // instance of the object, and the next camera would follow that one.
        CameraManager_DestroyCamera(camera->id);
        Room_DeleteInstance(&m_room, ship);
        // Room_DeleteInstance takes the ship out of the room; the object itself is still the
        // test's to delete.
        delete ship;
    }
}

TEST_F(CameraFollow, TargetsNameAnInstanceIdOrTheFirstUsableInstanceOfAnObject)
{
    // Instance ids must lie above CAMERA_TARGET_OBJECT_LIMIT, or a target number would be read as
    // an object index. Raising the last id first makes the new instances start high enough.
    g_LastInstanceId = 100000;
    m_room.m_width = m_room.m_height = 4000;
    // The unusable instances are added before the live one, so a search that took the first
    // instance regardless of its flags would land on the wrong ship.
    CInstance* destroyed = RoomEntry_AddInstance(&m_room, m_object, 3000, 3000);
    destroyed->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    CInstance* deactivated = RoomEntry_AddInstance(&m_room, m_object, 2000, 2000);
    deactivated->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* live = RoomEntry_AddInstance(&m_room, m_object, 1000, 1000);
    ASSERT_GT(live->i_id, CAMERA_TARGET_OBJECT_LIMIT);

    CCamera* byObject = Following(0, 0, 200, 200, 100, -1, -1, m_object);
    Camera_Update(byObject);
    // The view is 200 wide with border 100, so the target is centred: 1000 - 100 = 900. The
    // destroyed ship would give 2900 and the deactivated one 1900.
    EXPECT_EQ(byObject->viewX, 900.0f);

    CCamera* byId = Following(0, 0, 200, 200, 100, -1, -1, deactivated->i_id);
    Camera_Update(byId);
    EXPECT_EQ(byId->viewX, 0.0f) << "a deactivated instance is not followed";
    byId->target = live->i_id;
    Camera_Update(byId);
    EXPECT_EQ(byId->viewX, 900.0f);

    // With no usable instance the rectangle stays, yet a dirty camera is rebuilt.
    live->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CCamera* none = Following(0, 0, 200, 200, 100, -1, -1, m_object);
    none->viewX = 50;
    none->dirty = true;
    Camera_Update(none);
    EXPECT_EQ(none->viewX, 50.0f);
    EXPECT_FALSE(none->dirty);
    // The centre follows the rectangle written by hand, 50 + 200 / 2 = 150, which shows that the
    // rebuild does not depend on finding a target.
    EXPECT_NEAR(none->invView.m[12], 150.0f, 1e-2f);
}

namespace {

// Filled in by the script callbacks, except for destroy, which a test sets to make the callback
// destroy the camera being updated. The event object starts at -2 so that a call that never came
// cannot pass for a camera id or for -1.
struct ScriptSeen {
    int calls = 0;
    int32_t eventObject = -2;
    CInstance* self = nullptr;
    bool destroy = false;
};
ScriptSeen g_seen;

void UpdateScriptBody(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    g_seen.calls++;
    g_seen.eventObject = g_EventObject;
    g_seen.self = self;
    if (g_seen.destroy)
        CameraManager_DestroyCamera(g_EventObject);
}

// Brings the native method signature to the same recorder. It passes no instance on, so
// g_seen.self stays null for methods.
void NativeMethod(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    UpdateScriptBody(nullptr, nullptr, result, 0, nullptr);
}

} // namespace

TEST_F(CameraFollow, AValidUpdateScriptReplacesFollowingAndSeesTheCameraAsEventObject)
{
    GameFunctionEntry entry{"qsl_Script_update", UpdateScriptBody, nullptr};
    CScript script;
    script.m_function = &entry;
    CScript* scripts[1] = {&script};
    char name[] = "update";
    char* names[1] = {name};
    // The table borrows the local script, name and entry, which must outlive each update in this
    // test.
    g_Scripts = ScriptTable{scripts, names, 1};
    // Starting the room provides the host instance that the script runs as, so it comes before the
    // first update.
    CameraManager_RoomStart();
    g_seen = ScriptSeen{};
    // 77 is a marker: it must give way to the camera id during the script and be back afterwards.
    g_EventObject = 77;

    // A target that following would move to, x = 2900; the view staying at 0 therefore shows that
    // following did not run.
    RoomEntry_AddInstance(&m_room, m_object, 3000, 3000);
    CCamera* camera = Following(0, 0, 200, 200, 100, -1, -1, m_object);
    RValue index = V_Real(0);
    Camera_SetUpdateScript(camera, &index);
    Camera_Update(camera);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(camera->viewX, 0.0f) << "the script replaced following";
    EXPECT_EQ(g_seen.eventObject, camera->id);
    EXPECT_EQ(g_seen.self, CameraManager_GetHostInstance());
    EXPECT_EQ(g_EventObject, 77);

    // A script that destroys its own camera ends the update there.
    g_seen.destroy = true;
    // The id is copied out because the camera no longer exists after the update and must not be
    // read.
    int32_t id = camera->id;
    Camera_Update(camera);
    EXPECT_EQ(CameraManager_GetCamera(id), nullptr);
    EXPECT_EQ(g_EventObject, 77);
    CameraManager_RoomEnd();
}

TEST_F(CameraFollow, AStringIsNoScriptReferenceButIsStoredWhenCaught)
{
    double id = CameraTest_Real("camera_create", {});
    RValue text = V_String("script");
    EXPECT_EQ(Raised([&] { CameraTest_Real("camera_set_begin_script", {V_Real(id), text}); }),
        "camera_set_begin_script :: invalid script reference");
    {
        CatchingScope catching;
        // Inside the catching scope the same call carries on past its error, so the string does
        // end up in the camera.
        CameraTest_Real("camera_set_begin_script", {V_Real(id), text});
    }
    RValue stored = Builtin_CallKeeping("camera_get_begin_script", {V_Real(id)});
    EXPECT_EQ(stored.kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(V_Text(stored), "script");
    RValue_Release(&stored);
    RValue_Release(&text);
}

namespace {

// Gives the proxy test a collector to work with. Cameras are reset before the collector is torn
// down, since they can hold a proxy that the collector knows.
class CameraProxy : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        CameraTest_Reset();
    }
    void TearDown() override
    {
        CameraTest_Reset();
        CollectorTest::TearDown();
    }
};

} // namespace

TEST_F(CameraProxy, AMethodScriptGetsAProxyThatKeepsItAliveAcrossACollection)
{
    CCamera* camera = CameraManager_CreateCamera();
    ZyObjectBase* kept = FunctionObject_NewNative(NativeMethod, 0);
    ZyObjectBase* dropped = FunctionObject_NewNative(NativeMethod, 0);
    // The slots are read now, because the collection is meant to free the dropped method and its
    // fields cannot be read after that.
    int32_t keptSlot = kept->m_collectorSlot, droppedSlot = dropped->m_collectorSlot;
    RValue method = V_Kind(VALUE_OBJECT);
    method.obj = kept;
    Camera_SetEndScript(camera, &method);
    ASSERT_NE(camera->proxy, nullptr);
    EXPECT_EQ(camera->proxy->m_objectKind, int32_t(OBJECT_KIND_CONTAINER));
    EXPECT_EQ(camera->proxy->m_objectKind, 7);

    GC_RequestCollect();
    GC_Collect(-1);
    // Without this check the next one would prove little: the kept method would also be registered
    // if no collection had happened.
    EXPECT_FALSE(Registered(dropped, droppedSlot)) << "the collection ran";
    EXPECT_TRUE(Registered(kept, keptSlot));

    g_seen = ScriptSeen{};
    g_EventObject = 5;
    // The method still runs after the collection, with the camera as event object and the marker 5
    // restored afterwards.
    EXPECT_TRUE(Camera_RunEndScript(camera));
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.eventObject, camera->id);
    EXPECT_EQ(g_EventObject, 5);
}
