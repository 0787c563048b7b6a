// Values, references, variable lists, instance records, the call stack and the paused state on the wire.
#include "debugger/debug_records.h"

#include <cstring>

#include "core/rvalue.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "instance/instance.h"
#include "room_record/room.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "debugger/debug_link.h"
#include "debugger/debug_packets.h"
#include "debugger/debug_state.h"
#include "debugger/debug_wire.h"
#include "script/vm_state.h"

namespace {

// Turns the state of the running game into a flat binary record for the debugger's peer. Nothing
// written here is tagged by field name, so the order of the writes is the format, and a reader
// depends on counts, kinds and marker values to know what follows. Debug_WritePausedUpdate reads
// the request's flags and sends either the full paused state or a short running one. Parts that
// are switched off still leave a count or marker behind, so the parts after them can be found.
// Larger records are built from the value and reference writers, and lists go through
// DebugCountedList.
constexpr uint32_t UNSET_KIND = 0x00FFFFFFu;
constexpr int32_t USER_ID_BASE = 100000;

// Every occupied cell of an object's property map, in map order.
template <class Visit>
void Debug_EachCell(ZyObjectBase* object, Visit visit)
{
    // A null object or one without a property map simply has no cells, so the list writers need no
    // check of their own and end with a count of 0.
    if (!object || !Object_Properties(object))
        return;
    ZyPropertyMap* map = Object_Properties(object);
    for (int32_t i = 0; i < map->m_capacity; i++) {
        const auto& e = map->m_entries[i];
        // The loop runs over capacity, not a count of used entries, so empty cells turn up in
        // between: a hash of 0 marks one, and a cell without a value is skipped too.
        if (e.hash != 0 && e.value)
            visit(e.key, e.value);
    }
}

// A list whose count is known at its end: the count's place, then the entries.
struct DebugCountedList {
    IBuffer* out;
    int32_t at;
    uint32_t count;
    // Takes the buffer position before the placeholder is written, so `at` points at the
    // placeholder itself. For a list begun at position 40 with three entries, 0 goes in at 40, the
    // entries follow it, and Finish puts 3 at 40. Without the call to Finish the count stays 0
    // whatever was written.
    explicit DebugCountedList(IBuffer* buffer) : out(buffer), at(buffer->m_position), count(0)
    {
        DebugWire_U32(out, 0);
    }
    void Finish() { DebugWire_PatchU32(out, at, count); }
};

// A builtin instance variable read through its getter: a real (or 0), as the variable gives it.
double Debug_Builtin(CInstance* instance, const char* name, int32_t index = 0)
{
    int32_t id = Variable_BuiltIn_Find(name);
    // An unknown name, a row without a getter and a getter that fails give the same 0.0, so a
    // caller cannot tell them from a true zero.
    if (!Variable_BuiltIn_IsRow(id) || !g_BuiltinVariables.rows[id].getter)
        return 0.0;
    RValue value = {};
    value.kind = VALUE_UNDEFINED;
    if (!g_BuiltinVariables.rows[id].getter(instance, index, &value))
        return 0.0;
    double number = 0.0;
    switch (RValue_Kind(&value)) {
    case VALUE_REAL:
    case VALUE_BOOL: number = value.real; break;
    case VALUE_INT32: number = value.v32; break;
    case VALUE_INT64: number = double(value.v64); break;
    default: break;
    }
    // The getter may hand back a kind that owns memory, such as a string; it counts as 0 but still
    // has to be released.
    RValue_Release(&value);
    return number;
}

uint32_t Debug_U32Of(double number)
{
    // NaN is the one number unequal to itself, and converting it to an integer is undefined.
    if (!(number == number))
        return 0;
    // Goes through int64_t because converting a negative double straight to unsigned is undefined;
    // this way -1.0 becomes 0xFFFFFFFF. Fractions are cut off, so 0.5 gives 0.
    return uint32_t(int64_t(number));
}

} // namespace

void Debug_WriteValue(const RValue* value, IBuffer* out)
{
    uint32_t kind = value->kind;
    DebugWire_U32(out, kind);
    // The kind goes out with its high bits intact, but the payload is chosen with the top four
    // bits masked off. A kind without a case here, such as undefined, sends no payload, so the
    // reader must stop after the kind as well.
    switch (kind & 0x0FFFFFFFu) {
    case VALUE_REAL:
    case VALUE_BOOL:
        DebugWire_F64(out, value->real);
        break;
    case VALUE_STRING:
        DebugWire_String(out, (kind & 0xFFFFFFu) == VALUE_STRING && value->str ? value->str->text : nullptr);
        break;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_INT64:
        // An array is sent as its raw 64 bits, not its elements.
        DebugWire_U64(out, uint64_t(value->v64));
        break;
    case VALUE_OBJECT:
        DebugWire_U64(out, uint64_t(uintptr_t(value->obj)));
        // A null object still gets its second field, as 0, so an object value has the same length
        // either way.
        DebugWire_I32(out, value->obj ? value->obj->m_objectKind : 0);
        break;
    case VALUE_INT32:
        DebugWire_I32(out, value->v32);
        break;
    default:
        break;
    }
}

void Debug_WriteObjectValue(ZyObjectBase* object, IBuffer* out)
{
    // Null is sent as the unset kind alone, without the address and object kind that follow for a
    // real object.
    if (!object) {
        DebugWire_U32(out, UNSET_KIND);
        return;
    }
    DebugWire_U32(out, VALUE_OBJECT);
    DebugWire_U64(out, uint64_t(uintptr_t(object)));
    DebugWire_I32(out, object->m_objectKind);
}

void Debug_WriteReference(ZyObjectBase* object, IBuffer* out)
{
    // There are two forms: an instance is just its id, while anything else is 0xFFFFFFFF followed
    // by an object value. The reader must test the first word to know whether more follows.
    if (CInstance* instance = CInstance_From(object)) {
        DebugWire_U32(out, uint32_t(instance->i_id));
        return;
    }
    DebugWire_U32(out, 0xFFFFFFFFu);
    Debug_WriteObjectValue(object, out);
}

void Debug_WriteLocals(IBuffer* out, ZyObjectBase* object, bool flag)
{
    DebugCountedList list(out);
    if (flag)
        Debug_EachCell(object, [&](int32_t key, RValue* value) {
            // Unlike the instance and global lists, this one sends unset cells too, with their
            // keys unshifted.
            DebugWire_I32(out, key);
            Debug_WriteValue(value, out);
            list.count++;
        });
    list.Finish();
}

void Debug_WriteInstanceVariables(IBuffer* out, ZyObjectBase* instance, bool flag, int32_t base)
{
    DebugCountedList list(out);
    if (flag)
        Debug_EachCell(instance, [&](int32_t key, RValue* value) {
            // Leaves before anything is written or counted, so the count always matches the
            // entries in the buffer.
            if (RValue_Kind(value) == VALUE_UNSET)
                return;
            DebugWire_I32(out, key + base);
            Debug_WriteValue(value, out);
            list.count++;
        });
    list.Finish();
}

void Debug_WriteStructMembers(IBuffer* out, ZyObjectBase* object, bool flag)
{
    DebugCountedList list(out);
    // A chain that loops back on itself ends after as many links as anyone would build.
    for (int32_t link = 0; flag && object && link < 256; object = object->m_prototype, link++) {
        // The `continue` still moves on to the prototype, so a link that is passed over does not
        // end the walk. Members go out from the object itself towards its last prototype, and a
        // name held by two links is sent twice, the object's own first.
        if (!Object_Properties(object) || (object->m_className && std::strcmp(object->m_className, "[[Method]]") == 0))
            continue;
        if (object->m_className && std::strcmp(object->m_className, "instance") == 0 &&
            object->m_objectKind != OBJECT_KIND_INSTANCE)
            continue;
        // The link that holds the cell, not the object the walk began with, is what the member
        // read below is given as its instance.
        ZyObjectBase* holder = object;
        Debug_EachCell(object, [&](int32_t key, RValue* value) {
            if (RValue_Kind(value) == VALUE_UNSET)
                return;
            DebugWire_String(out, Code_Variable_GetName(nullptr, 0, key));
            if (RValue_Kind(value) == VALUE_UNDEFINED) {
                Debug_WriteValue(value, out);
            } else {
                // Through the ordinary member read, so an accessor sends its getter's result.
                RValue read = {};
                read.kind = VALUE_UNDEFINED;
                RValue copy;
                RValue_InitCopy(&copy, value);
                // The read works on a copy, so the map's own cell is not handed to it. If it
                // reports failure, the stored value is sent as it stands.
                if (!RValue_GetArrayElement(&read, &copy, reinterpret_cast<CInstance*>(holder), int32_t(0x80000000u),
                                            false, false))
                    RValue_InitCopy(&read, value);
                RValue_Release(&copy);
                Debug_WriteValue(&read, out);
                RValue_Release(&read);
            }
            list.count++;
        });
    }
    list.Finish();
}

void Debug_WriteGlobals(IBuffer* out, bool flag)
{
    DebugCountedList list(out);
    if (flag)
        Debug_EachCell(g_GlobalObject, [&](int32_t key, RValue* value) {
            uint32_t kind = RValue_Kind(value);
            // User globals have keys from USER_ID_BASE up and are sent relative to it: key 100005
            // goes out as 5, and key 99999 is left out.
            if (kind == VALUE_UNSET || key < USER_ID_BASE)
                return;
            // Script references, containers and null objects are left out of the globals, again
            // before the key is written.
            if (kind == VALUE_OBJECT && (!value->obj || value->obj->m_objectKind == OBJECT_KIND_SCRIPTREF ||
                                         value->obj->m_objectKind == OBJECT_KIND_CONTAINER))
                return;
            DebugWire_I32(out, key - USER_ID_BASE);
            Debug_WriteValue(value, out);
            list.count++;
        });
    list.Finish();
}

void Debug_WriteInstance(IBuffer* out, CInstance* in)
{
    DebugWire_U32(out, uint32_t(in->i_id));
    DebugWire_U32(out, uint32_t(in->i_objindex));
    for (float v : {in->i_x, in->i_y, in->i_direction, in->i_friction, in->i_gravity, in->i_gravitydir, in->i_hspeed,
                    in->i_vspeed, in->i_speed, in->i_xprevious, in->i_yprevious})
        DebugWire_F32(out, v);
    DebugWire_U32(out, uint32_t(in->i_spriteindex));
    DebugWire_F32(out, in->i_imagealpha);
    DebugWire_F32(out, in->i_imageangle);
    DebugWire_U32(out, in->i_imageblend);
    DebugWire_F32(out, in->GetImageIndex());
    DebugWire_U32(out, uint32_t(in->GetImageNumber()));
    DebugWire_F32(out, in->i_imagespeed);
    DebugWire_F32(out, in->i_imagescalex);
    DebugWire_F32(out, in->i_imagescaley);
    // All 12 alarms are sent, set or not, so the fields after them keep their place.
    for (int32_t i = 0; i < 12; i++)
        DebugWire_U32(out, uint32_t(in->GetAlarm(i)));
    const InstancePathState* path = in->m_pathTimeline;
    DebugWire_U32(out, path ? uint32_t(path->pathIndex) : 0xFFFFFFFFu);
    DebugWire_F32(out, path ? path->pathPosition : 0.0f);
    DebugWire_F32(out, path ? path->pathPositionPrevious : 0.0f);
    DebugWire_U32(out, path ? uint32_t(path->pathEndAction) : 0);
    DebugWire_F32(out, path ? path->pathScale : 0.0f);
    DebugWire_F32(out, path ? path->pathSpeed : 0.0f);
    DebugWire_F32(out, path ? path->pathOrientation : 0.0f);
    DebugWire_F32(out, in->i_xstart);
    DebugWire_F32(out, in->i_ystart);
    DebugWire_U32(out, Debug_U32Of(Debug_Builtin(in, "persistent")) != 0);
    DebugWire_F32(out, in->i_depth);
    DebugWire_U32(out, Debug_U32Of(Debug_Builtin(in, "visible")) != 0);
    DebugWire_I32(out, in->i_maskindex);
    DebugWire_U32(out, Debug_U32Of(Debug_Builtin(in, "solid")) != 0);
    // The box getters bring a stale box up to date first.
    for (const char* name : {"bbox_top", "bbox_bottom", "bbox_left", "bbox_right"})
        DebugWire_I32(out, int32_t(Debug_Builtin(in, name)));
    // The sprite's size and origin as its getters scale them; 0 without a sprite.
    for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"})
        DebugWire_F32(out, float(Debug_Builtin(in, name)));
    if (!in->m_physicsObject) {
        // Eighteen zero words take the place of the eighteen physics fields, one for one.
        for (int32_t i = 0; i < 18; i++)
            DebugWire_U32(out, 0);
    } else {
        struct Field {
            const char* name;
            bool flag;
        };
        // The order of this table is the order on the wire. `flag` picks a 0 or 1 word over a
        // float, so moving an entry or changing its flag changes what the reader sees.
        static const Field fields[18] = {
            {"phy_active", true}, {"phy_fixed_rotation", true}, {"phy_angular_velocity", false},
            {"phy_linear_velocity_x", false}, {"phy_linear_velocity_y", false}, {"phy_speed_x", false},
            {"phy_speed_y", false}, {"phy_position_x", false}, {"phy_position_y", false}, {"phy_rotation", false},
            {"phy_bullet", true}, {"phy_com_x", false}, {"phy_com_y", false}, {"phy_dynamic", true},
            {"phy_kinematic", true}, {"phy_inertia", false}, {"phy_mass", false}, {"phy_sleeping", true},
        };
        for (const Field& f : fields) {
            double v = Debug_Builtin(in, f.name);
            if (f.flag)
                DebugWire_U32(out, v != 0.0 ? 1 : 0);
            else
                DebugWire_F32(out, float(v));
        }
    }
    DebugWire_U32(out, path ? uint32_t(path->timelineIndex) : 0xFFFFFFFFu);
    DebugWire_U32(out, Debug_Builtin(in, "timeline_running") != 0.0 ? 1 : 0);
    DebugWire_F32(out, path ? path->timelineSpeed : -1.0f);
    DebugWire_F32(out, path ? path->timelinePosition : -1.0f);
    DebugWire_U32(out, Debug_Builtin(in, "timeline_loop") != 0.0 ? 1 : 0);
    // This field exists only for the newer data format, so the reader must know the format to find
    // the variables that follow.
    if (GameData_NewFormat)
        DebugWire_F32(out, float(in->i_layer));
    Debug_WriteInstanceVariables(out, in, true, 0);
}

void Debug_WriteDsCounts(IBuffer* out)
{
    // Stacks come before maps here, whereas DebugDsType numbers maps 1 and stacks 2, so these
    // counts cannot be indexed by that enum.
    for (const DsTable* t : {&g_DsLists, &g_DsStacks, &g_DsMaps, &g_DsQueues, &g_DsPriorities, &g_DsGrids})
        DebugWire_U32(out, uint32_t(t->count));
}

void Debug_WriteInstanceList(IBuffer* out, bool flag)
{
    DebugCountedList list(out);
    // Without a current room the list is still written, with a count of 0.
    if (flag && g_RunRoom)
        for (CInstance* in = g_RunRoom->m_active.first; in; in = in->m_roomNext) {
            DebugWire_U32(out, uint32_t(in->i_id));
            DebugWire_U32(out, uint32_t(in->i_objindex));
            list.count++;
        }
    list.Finish();
}

void Debug_WriteGraphicsState(IBuffer* out, bool flag)
{
    // Switched off, the whole part is a single 0; switched on, it starts with a nonzero word,
    // which tells the two apart.
    if (!flag) {
        DebugWire_U32(out, 0);
        return;
    }
    DebugWire_U32(out, 38);
    GPUState_WriteToBuffer(out);
    DebugWire_U32(out, Draw_GetColour() & 0xFFFFFFu);
    DebugWire_U32(out, DrawColour_GetAlphaByte());
    // This runtime keeps no separate room-drawing state flag.
    DebugWire_U32(out, 0);
}

void Debug_WriteSurfaces(IBuffer* out, bool flag)
{
    if (!flag) {
        DebugWire_U32(out, 0);
        return;
    }
    DebugWire_I32(out, g_TexturePages.count);
    // With no texture pages the part ends after this one word, just as when it is switched off;
    // the application surface and the surface list follow only a positive count.
    if (g_TexturePages.count <= 0)
        return;
    DebugWire_I32(out, g_ApplicationSurface);
    DebugCountedList list(out);
    for (int32_t b = 0; b < SURFACE_BUCKETS; b++)
        for (SurfaceNode* node = g_Surfaces.heads[b]; node; node = node->next) {
            DebugWire_U32(out, uint32_t(node->key));
            list.count++;
        }
    list.Finish();
}

void Debug_SetErrorText(const char* text)
{
    // The link owns its copy of the text and frees the old one first, so `text` must not be the
    // stored pointer itself.
    MemoryManager::Free(g_DebugLink.errorText);
    g_DebugLink.errorText = nullptr;
    if (text) {
        size_t n = std::strlen(text) + 1;
        g_DebugLink.errorText = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        std::memcpy(g_DebugLink.errorText, text, n);
    }
}

void Debug_WriteErrorText(IBuffer* out)
{
    DebugWire_String(out, g_DebugLink.errorText ? g_DebugLink.errorText : "");
    // Clearing after the write means the next state carries an empty string instead of the same
    // error.
    Debug_SetErrorText(nullptr);
}

static void Debug_WriteArguments(IBuffer* out, int32_t count, const RValue* args)
{
    // A missing array or a negative count is sent as zero arguments, so the loop never touches a
    // null pointer.
    if (!args || count < 0)
        count = 0;
    DebugWire_U32(out, uint32_t(count));
    for (int32_t i = 0; i < count; i++)
        Debug_WriteValue(&args[i], out);
}

void Debug_WriteCallStack(IBuffer* out, bool flag)
{
    if (!flag) {
        // The marker is not 0 here, because the switched-on form begins with an argument count,
        // for which 0 is a normal value.
        DebugWire_U32(out, 0xFFFFFFFFu);
        return;
    }
    const VMExec* current = g_pCurrentExec;
    // Only the arguments of the current execution are sent, ahead of the list; its code, position,
    // self, other and locals were already written by Debug_WritePausedState.
    Debug_WriteArguments(out, current ? current->argCount : 0, current ? current->pArgs : nullptr);
    DebugCountedList list(out);
    for (const VMExec* vm = current; vm; vm = vm->pPrev) {
        if (vm != current) {
            DebugWire_U64(out, uint64_t(uintptr_t(vm->pCodeBytes)));
            DebugWire_U32(out, uint32_t(vm->position));
            Debug_WriteReference(vm->pSelf, out);
            Debug_WriteReference(vm->pOther, out);
            Debug_WriteArguments(out, vm->argCount, vm->pArgs);
            Debug_WriteLocals(out, vm->pLocals, true);
            list.count++;
        }
        // The limit applies to one execution, not the whole stack: a depth of 130 sends at most
        // 100 frames, and the next outer execution starts afresh.
        int32_t limit = vm->frameDepth < DEBUG_CALL_STACK_FRAMES ? vm->frameDepth : DEBUG_CALL_STACK_FRAMES;
        const VMFrame* frame = vm->pFrame;
        // The walk also stops at a null frame, a wrong marker or a frame without a buffer, so a
        // bad link ends the list early. With two frames in the current execution and one in an
        // outer one, the count is 2 + 1 + 1 = 4, the outer execution being an entry itself.
        for (int32_t n = 0; n < limit && frame && frame->marker == VM_FRAME_MARKER && frame->pBuffer; n++) {
            DebugWire_U64(out, uint64_t(uintptr_t(frame->pBuffer->m_code)));
            DebugWire_U32(out, uint32_t(frame->position));
            Debug_WriteReference(frame->pSelf, out);
            Debug_WriteReference(frame->pOther, out);
            Debug_WriteArguments(out, frame->argCount, frame->pArgs);
            Debug_WriteLocals(out, frame->pLocals, true);
            list.count++;
            frame = frame->pCaller;
        }
    }
    list.Finish();
}

void Debug_WritePausedState(IBuffer* out, int32_t flags)
{
    VMExec* vm = g_pCurrentExec;
    if (!vm) {
        // With nothing executing, this value stands in for the code address and everything up to
        // the globals is left out, so the reader must check it before reading on.
        DebugWire_U64(out, 0xFFFFFFFFFFFFFFFFull);
    } else {
        DebugWire_U64(out, uint64_t(uintptr_t(vm->pCodeBytes)));
        DebugWire_U32(out, uint32_t(vm->position));
        // With script objects, self and other are sent as object values even when they are
        // instances; otherwise an instance shrinks to its id. The call stack uses the reference
        // form in both cases.
        if (GameData_ScriptObjects) {
            Debug_WriteObjectValue(vm->pSelf, out);
            Debug_WriteObjectValue(vm->pOther, out);
        } else {
            Debug_WriteReference(vm->pSelf, out);
            Debug_WriteReference(vm->pOther, out);
        }
        Debug_WriteLocals(out, vm->pLocals, (flags & DEBUG_FLAG_LOCALS) != 0);
        CInstance* self = CInstance_From(vm->pSelf);
        // The leading 1 or 0 says whether an instance record follows. It is 0 both when the flag
        // is off and when self is not an instance.
        if ((flags & DEBUG_FLAG_SELF) && self) {
            DebugWire_U32(out, 1);
            Debug_WriteInstance(out, self);
        } else {
            DebugWire_U32(out, 0);
        }
        Debug_WriteCallStack(out, (flags & DEBUG_FLAG_CALL_STACK) != 0);
    }
    Debug_WriteGlobals(out, (flags & DEBUG_FLAG_GLOBALS) != 0);
    Debug_WriteConsoleText(out);
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceList(out, (flags & DEBUG_FLAG_INSTANCES) != 0);
    Debug_WriteGraphicsState(out, (flags & DEBUG_FLAG_GRAPHICS) != 0);
    Debug_WriteSurfaces(out, (flags & DEBUG_FLAG_SURFACES) != 0);
    Debug_WriteErrorText(out);
}

void Debug_WritePausedUpdate(DebugReader* request, IBuffer* reply)
{
    // The flags are read in both states, but while the game runs only the globals and instances
    // bits matter: 0x09 asks for both, and the other bits change nothing.
    int32_t flags = DebugRead_I32(request);
    bool paused = g_DebugLink.paused;
    DebugWire_U32(reply, paused ? 1 : 0);
    if (paused) {
        int32_t used;
        int64_t free;
        Debug_GetMemoryFigures(&used, &free);
        DebugWire_U32(reply, uint32_t(used));
        DebugWire_U64(reply, uint64_t(free));
        Debug_WritePausedState(reply, flags);
        return;
    }
    // The running form has no memory figures, console text or error text, so a waiting error stays
    // stored until a paused state is sent.
    Debug_WriteGlobals(reply, (flags & DEBUG_FLAG_GLOBALS) != 0);
    Debug_WriteDsCounts(reply);
    Debug_WriteInstanceList(reply, (flags & DEBUG_FLAG_INSTANCES) != 0);
}
