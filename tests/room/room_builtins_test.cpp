// The room builtins over the room table: views and their cameras, creation lists and their ids,
// copies and assignment.
#include "room/room_builtins.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "gpu/camera.h"
#include "room/room_setup.h"
#include "room/room_table.h"
#include "support/room_fixture.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Each test starts with one object, one room and one camera. The builtins are called directly,
// with a result to fill in, two instances and an argument array.
class RoomBuiltins : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        GameData_NewFormat = true;
        if (!g_CameraManager.list)
            CameraManager_Init();
        m_object = Object_Add("thing");
        m_index = Room_Add();
        m_camera = CameraManager_CreateCamera()->id;
        // Only view 0 is given a camera. The duplication test depends on view 1 having none.
        Room_Data(m_index)->m_views[0].cameraId = m_camera;
    }
    void TearDown() override
    {
        RoomFixture::TearDown();
        Room_Free();
        CameraManager_Clear();
        // The flag is global, so it goes back to false for the suites that run after this one.
        GameData_NewFormat = false;
    }

    // The preset is taken by value and handed to the builtin as its result, so a builtin that
    // writes nothing gives it back unchanged: undefined by default. The caller owns what comes
    // back and must release a string or an array. Both instances are null, so this suits only
    // builtins that use neither.
    static RValue Call(Builtin f, std::vector<RValue> args, RValue preset = V_Kind(VALUE_UNDEFINED))
    {
        f(preset, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return preset;
    }
    static double Real(Builtin f, std::vector<double> numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(V_Real(n));
        RValue r = Call(f, args);
        // A result of another kind becomes -12345, which no test here expects, so a -1 is a real
        // that the builtin returned.
        return RValue_Kind(&r) == VALUE_REAL ? r.real : -12345;
    }
    // Copies the array into a vector before releasing it. A result that is not an array gives an
    // empty vector, which differs from the five zeros expected for a missing view.
    static std::vector<double> Viewport(double room, double view)
    {
        RValue r = Call(F_RoomGetViewport, {V_Real(room), V_Real(view)});
        std::vector<double> out;
        if (RValue_Kind(&r) == VALUE_ARRAY)
            for (int32_t i = 0; i < r.arr->m_length; i++)
                out.push_back(r.arr->m_items[i].real);
        RValue_Release(&r);
        return out;
    }
    // Each record is copied out by value with no check for a null slot, so the room may hold only
    // filled ones.
    std::vector<RoomInstanceRecord> Records(int32_t room) const
    {
        std::vector<RoomInstanceRecord> out;
        const RoomRecordList& list = Room_Data(room)->m_instanceDefinitions;
        for (int32_t i = 0; i < list.count; i++) {
            RoomInstanceRecord record;
            std::memcpy(&record, list.records[i], sizeof record);
            out.push_back(record);
        }
        return out;
    }

    int32_t m_object = 0;
    int32_t m_index = -1;
    int32_t m_camera = -1;
};

TEST_F(RoomBuiltins, ViewsOutsideTheEightAndMissingRoomsReadEmpty)
{
    double r = m_index;
    Real(F_RoomSetViewport, {r, 3, 1, 10, 20, 300, 200});
    EXPECT_EQ(Viewport(r, 3), (std::vector<double>{1, 10, 20, 300, 200}));
    Real(F_RoomSetViewport, {r, 8, 1, 10, 20, 300, 200}); // ignored
    const std::vector<double> zero{0, 0, 0, 0, 0};
    // The view just past the last, the one below the first, and a valid view of a room that does
    // not exist.
    for (std::pair<double, double> at : {std::pair{r, 8.0}, {r, -1.0}, {r + 5, 3.0}}) {
        EXPECT_EQ(Viewport(at.first, at.second), zero);
        EXPECT_EQ(Real(F_RoomGetCamera, {at.first, at.second}), -1);
    }
    EXPECT_EQ(Real(F_RoomGetCamera, {r, 0}), m_camera);
    Real(F_RoomSetCamera, {r, 2, 17});
    EXPECT_EQ(Real(F_RoomGetCamera, {r, 2}), 17);
}

TEST_F(RoomBuiltins, SettersWriteTheRecord)
{
    double r = m_index;
    Real(F_RoomSetWidth, {r, 800});
    Real(F_RoomSetHeight, {r, 600});
    Real(F_RoomSetPersistent, {r, 1});
    Real(F_RoomSetBackgroundColour, {r, 0x123456, 0});
    Real(F_RoomSetViewEnabled, {r, 1});
    RValue caption = V_String("Level one");
    Call(F_RoomSetCaption, {V_Real(r), caption});
    // The argument is released before the caption is read, so the room's text must not depend on
    // the caller's value.
    RValue_Release(&caption);
    const CRoom* room = Room_Data(m_index);
    EXPECT_EQ(room->m_width, 800);
    EXPECT_EQ(room->m_height, 600);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_backgroundColour, 0x123456u);
    EXPECT_FALSE(room->m_showBackgroundColour);
    EXPECT_TRUE(room->m_viewsEnabled);
    EXPECT_STREQ(room->m_caption, "Level one");
    EXPECT_EQ(Real(F_RoomExists, {r}), 1);
    EXPECT_EQ(Real(F_RoomExists, {r + 1}), 0);
    RValue name = Call(F_RoomGetName, {V_Real(r + 1)});
    EXPECT_EQ(V_Text(name), "<undefined>");
    RValue_Release(&name);
}

TEST_F(RoomBuiltins, CreationListIdsComeFromTheInstanceCounter)
{
    double r = m_index;
    double first = Real(F_RoomInstanceAdd, {r, 10.7, -3.2, double(m_object)});
    double second = Real(F_RoomInstanceAdd, {r, 1, 2, double(m_object)});
    EXPECT_EQ(second, first + 1);
    std::vector<RoomInstanceRecord> records = Records(m_index);
    ASSERT_EQ(records.size(), 2u);
    // Coordinates are cut towards zero: 10.7 gives 10 and -3.2 gives -3, where rounding down would
    // give -4.
    EXPECT_EQ(records[0].x, 10);
    EXPECT_EQ(records[0].y, -3);
    EXPECT_EQ(records[0].object, m_object);
    EXPECT_EQ(records[0].id, first);
    // A live instance draws from the same counter, so it gets the id after the second record's.
    EXPECT_EQ(Add(m_object)->i_id, second + 1);
    EXPECT_EQ(Real(F_RoomInstanceAdd, {r + 3, 0, 0, double(m_object)}), -1);

    Real(F_RoomInstanceClear, {r});
    EXPECT_EQ(Records(m_index).size(), 2u);
}

TEST_F(RoomBuiltins, CopiesKeepTheirCamerasAndAssignRefusesMissingRooms)
{
    EXPECT_EQ(Real(F_RoomDuplicate, {-1}), -1);
    EXPECT_EQ(Real(F_RoomDuplicate, {double(m_index) + 4}), -1);
    // This copy's camera is left to the room's end, while the builtin's copy keeps its own. Both
    // ids are read before CameraManager_RoomEnd runs.
    int32_t plain = Room_Duplicate(m_index);
    int32_t copy = static_cast<int32_t>(Real(F_RoomDuplicate, {double(m_index)}));
    ASSERT_TRUE(Room_Exists(copy));
    int32_t plainCamera = Room_Data(plain)->m_views[0].cameraId;
    int32_t copyCamera = Room_Data(copy)->m_views[0].cameraId;
    EXPECT_NE(copyCamera, m_camera);
    ASSERT_NE(CameraManager_GetCamera(copyCamera), nullptr);
    EXPECT_EQ(Room_Data(copy)->m_views[1].cameraId, -1); // the source's view 1 has none
    CameraManager_RoomEnd();
    EXPECT_NE(CameraManager_GetCamera(copyCamera), nullptr);
    EXPECT_EQ(CameraManager_GetCamera(plainCamera), nullptr); // a clone not kept goes with the room's end

    // Room 40 does not exist; it is tried once as the source and once as the target.
    for (std::pair<double, double> pair : {std::pair{double(m_index), 40.0}, {40.0, double(m_index)}}) {
        EXPECT_EQ(Raised([&] { Real(F_RoomAssign, {pair.first, pair.second}); }), "Error assigning a room.");
    }
    Real(F_RoomSetWidth, {double(copy), 123});
    // The target comes first and the source second, so the width set on the copy arrives in the
    // first room.
    Real(F_RoomAssign, {double(m_index), double(copy)});
    EXPECT_EQ(Room_Data(m_index)->m_width, 123);
    double added = Real(F_RoomAdd, {}); // before the count is read: argument order is unspecified
    EXPECT_EQ(added, Room_Count() - 1);
}

}  // namespace
