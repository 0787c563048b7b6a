// The room builtin variables: the room order, the current room's size, caption, speed, instances,
// backgrounds and views. Without a current room the getters give -1 and the setters do nothing.
#include "room/room_variables.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "format/game_file.h"
#include "gpu/graphics.h"
#include "instance/instance_setup.h"
#include "instance/instance.h"
#include "os/timing.h"
#include "room/background.h"
#include "room/layer_manager.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/builtin_variable.h"
#include "script/runtime_error.h"

namespace {

// Works from the room order and not from g_RunRoom, so it has an answer even when no room is
// current. An empty order gives -1.
bool GV_RoomFirst(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Room_First());
}

// An order of 3 rooms reads position 2. An empty one asks for position -1, which the range check
// in Room_OrderAt turns into -1.
bool GV_RoomLast(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Room_Last());
}

bool GV_InstanceCount(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_RunRoom ? g_RunRoom->m_active.count : -1);
}

// The member pointer is a template argument, so each field gets a plain function of the getter
// signature without a body of its own. The cast makes a flag read as 1 or 0.
template <typename T, T CRoom::*Field>
bool GV_RoomField(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_RunRoom ? static_cast<double>(g_RunRoom->*Field) : -1);
}

// Stores the number by the field's kind: flags through lrint > 0, floats narrowed, integers lrint.
template <typename T>
void StoreField(T& field, double x)
{
    // The branch is picked from the field's declared type while compiling. Writing 2.6 stores 3 in
    // an integer field and 2.6 in a float one. A flag needs a rounded value above 0, so 0.6 sets
    // it, while 0.4 and -1 clear it.
    if constexpr (std::is_same_v<T, bool>)
        field = BuiltinValue_Flag(x);
    else if constexpr (std::is_same_v<T, float>)
        field = static_cast<float>(x);
    else
        field = BuiltinValue_Round(x);
}

template <typename T, T CRoom::*Field>
bool SV_RoomField(CInstance*, int, const RValue* value)
{
    // The value is converted before the room is looked at, so the conversion runs in either case.
    // Without a room the number is dropped and the write still counts as done.
    double x = BuiltinValue_ToReal(value);
    if (g_RunRoom)
        StoreField(g_RunRoom->*Field, x);
    return true;
}

bool GV_RoomCaption(CInstance*, int, RValue* out)
{
    // Without a room this gives an empty string and not the -1 of the numeric getters.
    return BuiltinValue_String(out, g_RunRoom ? g_RunRoom->m_caption : "");
}

bool SV_RoomCaption(CInstance*, int, const RValue* value)
{
    if (!g_RunRoom)
        return true;
    // Anything but a string, or a string value without a body, leaves text null, and the room's
    // caption then becomes null.
    const char* text = RValue_Kind(value) == VALUE_STRING && value->str ? value->str->text : nullptr;
    // The copy is made before the old caption is freed, so the order holds even if text points
    // into that caption. The room owns the copy, and the next write frees it.
    char* copy = text ? ZyStrDup(text) : nullptr;
    MemoryManager::Free(g_RunRoom->m_caption);
    g_RunRoom->m_caption = copy;
    return true;
}

bool GV_RoomSpeed(CInstance*, int, RValue* out)
{
    // In the new format the speed belongs to the one game timer, so it is the same for every room
    // and readable without one. Otherwise it is the current room's own field.
    if (GameData_NewFormat)
        return BuiltinValue_Real(out, FrameTimer_GetFPS(&g_GameTimer));
    return BuiltinValue_Real(out, g_RunRoom ? g_RunRoom->m_speed : -1);
}

// Refused by the nearest integer; the room stores the truncated value, and the tick counts 0 as 1.
bool SV_RoomSpeed(CInstance*, int, const RValue* value)
{
    double x = BuiltinValue_ToReal(value);
    // Tested before the format and the room are looked at, so a bad speed raises the error even
    // with no room. 0.4 rounds to 0 and is refused. 0.6 rounds to 1 and passes, yet the old format
    // then truncates it to 0 for m_speed.
    if (BuiltinValue_Round(x) <= 0) {
        RaiseErrorText("Trying to set the room speed to a value <= 0.");
        return false;
    }
    // The timer takes the fraction as well: 59.94 goes to it unchanged, while a room's m_speed
    // would hold 59.
    if (GameData_NewFormat)
        FrameTimer_SetFPS(&g_GameTimer, x);
    else if (g_RunRoom)
        g_RunRoom->m_speed = BuiltinValue_Truncate(x);
    return true;
}

bool GV_BackgroundColour(CInstance*, int, RValue* out)
{
    // The field is unsigned and widened straight to double, so a colour with its top bit set reads
    // as a large positive number and not a negative one.
    return BuiltinValue_Real(out, g_RunRoom ? static_cast<double>(g_RunRoom->m_backgroundColour) : -1);
}

bool SV_BackgroundColour(CInstance*, int, const RValue* value)
{
    double x = BuiltinValue_ToReal(value);
    if (g_RunRoom) {
        // NaN becomes 0 here because converting it to an integer is undefined. The limit of 9.2e18
        // on the next step lies just under 2^63 for the same reason, and numbers beyond it also
        // store 0.
        double r = std::isnan(x) ? 0 : std::nearbyint(x);
        // lrint kept to its low 32 bits: -1 reads back as 4294967295.
        int64_t wide = r >= 9.2e18 || r <= -9.2e18 ? 0 : static_cast<int64_t>(r);
        // Going through 64 bits keeps negative numbers defined, which a direct cast from double to
        // uint32_t would not. 4294967296 is 2^32, so its low 32 bits store 0.
        g_RunRoom->m_backgroundColour = static_cast<uint32_t>(static_cast<uint64_t>(wide));
    }
    return true;
}

// Background and view fields: index 0..7 selects an entry, any other index entry 0.
template <typename T, T CRoomBackground::*Field>
bool GV_Background(CInstance*, int arrayIndex, RValue* out)
{
    if (!g_RunRoom)
        return BuiltinValue_Real(out, -1);
    // The slot mapping keeps a script's index inside the array: index 9 reads the same entry as
    // index 0.
    return BuiltinValue_Real(out, g_RunRoom->m_backgrounds[BuiltinValue_Slot(arrayIndex, ROOM_BACKGROUND_COUNT)].*Field);
}

template <typename T, T CRoomBackground::*Field>
bool SV_Background(CInstance*, int arrayIndex, const RValue* value)
{
    double x = BuiltinValue_ToReal(value);
    if (!g_RunRoom)
        return true;
    // Uses the same slot mapping as the getter, so a value written at an index out of range reads
    // back at that index. It lands in entry 0, though, and changes that entry too.
    StoreField(g_RunRoom->m_backgrounds[BuiltinValue_Slot(arrayIndex, ROOM_BACKGROUND_COUNT)].*Field, x);
    return true;
}

// Width (Height false) or height of the entry's background resource; 0 when there is none.
template <bool Height>
bool GV_BackgroundSize(CInstance*, int arrayIndex, RValue* out)
{
    // Stays 0 without a room as well, unlike the -1 of the other background getters.
    int32_t size = 0;
    if (g_RunRoom) {
        int32_t index = g_RunRoom->m_backgrounds[BuiltinValue_Slot(arrayIndex, ROOM_BACKGROUND_COUNT)].index;
        // The entry's index can be set to any number through background_index, so it is checked
        // before the resource is fetched. The size is the resource's own, without the entry's
        // xscale or yscale.
        if (Background_Exists(index)) {
            const CBackground* background = Background_Data(index);
            size = Height ? background->height : background->width;
        }
    }
    return BuiltinValue_Real(out, size);
}

bool GV_ViewCurrent(CInstance*, int, RValue* out)
{
    // The number is kept in the run command and not in the room. The room test only decides
    // whether -1 is given instead.
    return BuiltinValue_Real(out, g_RunRoom ? g_RunCommand.viewCurrent : -1);
}

template <typename T, T CRoomView::*Field>
bool GV_View(CInstance*, int arrayIndex, RValue* out)
{
    if (!g_RunRoom)
        return BuiltinValue_Real(out, -1);
    // Reads the view's stored field only; the camera named by its cameraId is not asked.
    return BuiltinValue_Real(out, g_RunRoom->m_views[BuiltinValue_Slot(arrayIndex, ROOM_VIEW_COUNT)].*Field);
}

// MarksRect: the view's area, port or angle changed, so the visible rectangle is stale (room or not).
template <typename T, T CRoomView::*Field, bool MarksRect>
bool SV_View(CInstance*, int arrayIndex, const RValue* value)
{
    double x = BuiltinValue_ToReal(value);
    if (g_RunRoom)
        StoreField(g_RunRoom->m_views[BuiltinValue_Slot(arrayIndex, ROOM_VIEW_COUNT)].*Field, x);
    // Done after the store, and without comparing old and new, so writing the same value again
    // marks the rectangle too.
    if (MarksRect)
        Graphics_MarkVisibleRectDirty();
    return true;
}

// The type given must be the field's declared type, or the member pointer does not fit the
// template and the row fails to compile.
#define BACKGROUND_ROW(name, type, field) \
    BuiltinVariable_Provide(name, GV_Background<type, &CRoomBackground::field>, SV_Background<type, &CRoomBackground::field>)
// An instance's layer: -1 unless it is on a layer of its own (not a dynamic one).
bool GV_Layer(CInstance* self, int, RValue* out)
{
    CInstance* instance = CInstance_From(self);
    // With no instance the getter answers undefined and succeeds, whereas SV_Layer returns false.
    if (!instance)
        return BuiltinValue_Undefined(out);
    int32_t id = -1;
    // i_layer alone does not prove membership, since SV_Layer stores the number before knowing
    // whether such a layer exists. Hence both the flag and the lookup must succeed.
    if (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER) {
        const CLayer* layer = CLayerManager::GetLayerFromID(g_RunRoom, instance->i_layer);
        if (layer && !layer->dynamic)
            id = layer->id;
    }
    return BuiltinValue_Real(out, id);
}

bool SV_Layer(CInstance* self, int, const RValue* value)
{
    CInstance* instance = CInstance_From(self);
    if (!instance)
        return false;
    // The instance leaves its old layer while i_layer still holds the old id; only then is the
    // field overwritten.
    CLayerManager::RemoveInstance(g_RunRoom, instance);
    instance->i_layer = BuiltinValue_Truncate(BuiltinValue_ToReal(value));
    // 3.9 has been truncated to 3 by now. If no layer has that id, the instance is added to none
    // but keeps the number, and GV_Layer reads -1 as long as the lookup fails.
    if (CLayer* layer = CLayerManager::GetLayerFromID(g_RunRoom, instance->i_layer))
        CLayerManager::AddInstanceToLayer(g_RunRoom, layer, instance);
    return true;
}

} // namespace

// The accessors of the view arrays, by name: the view builtins call them too.
#define VIEW_ACCESSORS(Name, type, field, marks)                                                                       \
    bool GV_View##Name(CInstance* self, int n, RValue* out)                                                            \
    {                                                                                                                  \
        return GV_View<type, &CRoomView::field>(self, n, out);                                                         \
    }                                                                                                                  \
    bool SV_View##Name(CInstance* self, int n, const RValue* value)                                                    \
    {                                                                                                                  \
        return SV_View<type, &CRoomView::field, marks>(self, n, value);                                                \
    }

// Each row defines a getter and a setter with external linkage, here GV_ViewVisible and
// SV_ViewVisible. The last argument is true for the fields whose change makes the visible
// rectangle stale.
VIEW_ACCESSORS(Visible, bool, visible, false)
VIEW_ACCESSORS(Xview, float, xview, true)
VIEW_ACCESSORS(Yview, float, yview, true)
VIEW_ACCESSORS(Wview, float, wview, true)
VIEW_ACCESSORS(Hview, float, hview, true)
VIEW_ACCESSORS(Xport, int32_t, xport, true)
VIEW_ACCESSORS(Yport, int32_t, yport, true)
VIEW_ACCESSORS(Wport, int32_t, wport, true)
VIEW_ACCESSORS(Hport, int32_t, hport, true)
VIEW_ACCESSORS(Angle, float, angle, true)
VIEW_ACCESSORS(Hborder, int32_t, hborder, false)
VIEW_ACCESSORS(Vborder, int32_t, vborder, false)
VIEW_ACCESSORS(Hspeed, int32_t, hspeed, false)
VIEW_ACCESSORS(Vspeed, int32_t, vspeed, false)
VIEW_ACCESSORS(Object, int32_t, object, false)
VIEW_ACCESSORS(SurfaceId, int32_t, surfaceId, false)
VIEW_ACCESSORS(Camera, int32_t, cameraId, false)

#define VIEW_ROW(name, Name) BuiltinVariable_Provide(name, GV_View##Name, SV_View##Name)

void Room_ProvideVariables()
{
    // A null setter is handed over for variables that have only a getter here, such as the order's
    // ends and the counts.
    BuiltinVariable_Provide("room_first", GV_RoomFirst, nullptr);
    BuiltinVariable_Provide("room_last", GV_RoomLast, nullptr);
    BuiltinVariable_Provide("instance_count", GV_InstanceCount, nullptr);
    BuiltinVariable_Provide("instance_id", GV_InstanceId, nullptr);
    BuiltinVariable_Provide("layer", GV_Layer, SV_Layer);
    // The setter only stores the rounded number in the running room; nothing else is adjusted at
    // this point.
    BuiltinVariable_Provide("room_width", GV_RoomField<int32_t, &CRoom::m_width>, SV_RoomField<int32_t, &CRoom::m_width>);
    BuiltinVariable_Provide("room_height", GV_RoomField<int32_t, &CRoom::m_height>, SV_RoomField<int32_t, &CRoom::m_height>);
    BuiltinVariable_Provide("room_caption", GV_RoomCaption, SV_RoomCaption);
    BuiltinVariable_Provide("room_speed", GV_RoomSpeed, SV_RoomSpeed);
    BuiltinVariable_Provide(
        "room_persistent", GV_RoomField<bool, &CRoom::m_persistent>, SV_RoomField<bool, &CRoom::m_persistent>);
    // The two spellings share one pair of accessors.
    for (const char* name : {"background_color", "background_colour"})
        BuiltinVariable_Provide(name, GV_BackgroundColour, SV_BackgroundColour);
    for (const char* name : {"background_showcolor", "background_showcolour"})
        BuiltinVariable_Provide(name, GV_RoomField<bool, &CRoom::m_showBackgroundColour>,
            SV_RoomField<bool, &CRoom::m_showBackgroundColour>);
    BACKGROUND_ROW("background_visible", bool, visible);
    BACKGROUND_ROW("background_foreground", bool, foreground);
    BACKGROUND_ROW("background_index", int32_t, index);
    BACKGROUND_ROW("background_x", float, x);
    BACKGROUND_ROW("background_y", float, y);
    // Has no setter because the size follows from the resource that background_index selects.
    BuiltinVariable_Provide("background_width", GV_BackgroundSize<false>, nullptr);
    BuiltinVariable_Provide("background_height", GV_BackgroundSize<true>, nullptr);
    BACKGROUND_ROW("background_htiled", bool, htiled);
    BACKGROUND_ROW("background_vtiled", bool, vtiled);
    BACKGROUND_ROW("background_xscale", float, xscale);
    BACKGROUND_ROW("background_yscale", float, yscale);
    BACKGROUND_ROW("background_hspeed", float, hspeed);
    BACKGROUND_ROW("background_vspeed", float, vspeed);
    BACKGROUND_ROW("background_blend", int32_t, blend);
    BACKGROUND_ROW("background_alpha", float, alpha);
    BuiltinVariable_Provide(
        "view_enabled", GV_RoomField<bool, &CRoom::m_viewsEnabled>, SV_RoomField<bool, &CRoom::m_viewsEnabled>);
    BuiltinVariable_Provide("view_current", GV_ViewCurrent, nullptr);
    // The second argument is pasted onto GV_View and SV_View, so it must match the first argument
    // of a VIEW_ACCESSORS row exactly.
    VIEW_ROW("view_visible", Visible);
    VIEW_ROW("view_xview", Xview);
    VIEW_ROW("view_yview", Yview);
    VIEW_ROW("view_wview", Wview);
    VIEW_ROW("view_hview", Hview);
    // The port fields are integers and the view area floats: 10.6 is stored as 11 here but stays
    // 10.6 in view_xview.
    VIEW_ROW("view_xport", Xport);
    VIEW_ROW("view_yport", Yport);
    VIEW_ROW("view_wport", Wport);
    VIEW_ROW("view_hport", Hport);
    VIEW_ROW("view_angle", Angle);
    VIEW_ROW("view_hborder", Hborder);
    VIEW_ROW("view_vborder", Vborder);
    VIEW_ROW("view_hspeed", Hspeed);
    VIEW_ROW("view_vspeed", Vspeed);
    VIEW_ROW("view_object", Object);
    VIEW_ROW("view_surface_id", SurfaceId);
    // Writing it stores the id in the view and neither creates nor frees a camera.
    VIEW_ROW("view_camera", Camera);
}
