// Builtins that claim, free, show and hide virtual keys; handles are slot numbers plus one.
#include "net/virtual_key_builtins.h"

#include <cstdint>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "platform/virtual_keys.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// An edge plus a size that would pass the 32-bit range stops at its end.
static int32_t Edge(int32_t start, int32_t size)
{
    // The sum is made in 64 bits because signed overflow in 32 bits is undefined. A start of
    // 2147483600 plus a size of 100 gives 2147483700, which is cut to 2147483647.
    int64_t edge = static_cast<int64_t>(start) + size;
    if (edge > INT32_MAX)
        return INT32_MAX;
    if (edge < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(edge);
}

static void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set first, so that a failed VirtualKey_Alloc leaves the script with -1 instead of a handle.
    BuiltinResult_Real(result, -1);
    if (VirtualKey* found = VirtualKey_Alloc()) {
        VirtualKey& key = *found;
        key.x = ZyGetInt32(args, 0);
        key.y = ZyGetInt32(args, 1);
        key.width = ZyGetInt32(args, 2);
        key.height = ZyGetInt32(args, 3);
        key.key = ZyGetInt32(args, 4);
        // Both edges come from the fields filled just above, so they must follow them: x 10 and
        // width 50 give a right edge of 60.
        key.right = Edge(key.x, key.width);
        key.bottom = Edge(key.y, key.height);
        key.touch[0] = key.touch[1] = 0;
        key.button = 0;
        // Assigned rather than OR-ed, which drops any bits left from an earlier use of the slot.
        key.flags = VIRTUAL_KEY_IN_USE;
        BuiltinResult_Real(result, key.slot + 1);
    }
}

// The slot of a handle, or -1 after raising the error.
static int32_t Handle_Slot(RValue* args)
{
    int32_t handle = ZyGetInt32(args, 0);
    // The upper bound itself is allowed because handles start at 1; the highest one maps to the
    // last slot.
    if (handle < 1 || handle > VIRTUAL_KEY_COUNT) {
        RaiseError("Illegal virtual key handle");
        return -1;
    }
    return handle - 1;
}

// The slot of a handle, or null after raising the error.
static VirtualKey* Handle_Key(RValue* args)
{
    int32_t slot = Handle_Slot(args);
    return slot < 0 ? nullptr : &VirtualKeyTable[slot];
}

static void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    VirtualKey_Free(Handle_Slot(args));
}

static void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A bad handle comes back as null with the error already raised, so no slot's flags change.
    if (VirtualKey* key = Handle_Key(args))
        key->flags |= VIRTUAL_KEY_VISIBLE;
}

static void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (VirtualKey* key = Handle_Key(args))
        key->flags &= ~VIRTUAL_KEY_VISIBLE;
}

void VirtualKeyBuiltins_Register()
{
    // The keys are set up before any script name that reaches them exists.
    VirtualKeys_Init();
    Code_Function_Add("virtual_key_add", F_VirtualKeyAdd, 5, false);
    // Each pair of names shares one handler, so a key added under one name can be freed under the
    // other.
    Code_Function_Add("Ombi_AddVirtualKey", F_VirtualKeyAdd, 5, false);
    Code_Function_Add("virtual_key_delete", F_VirtualKeyDelete, 1, false);
    Code_Function_Add("Ombi_DeleteVirtualKey", F_VirtualKeyDelete, 1, false);
    Code_Function_Add("virtual_key_show", F_VirtualKeyShow, 1, false);
    Code_Function_Add("Ombi_ShowVirtualKey", F_VirtualKeyShow, 1, false);
    Code_Function_Add("virtual_key_hide", F_VirtualKeyHide, 1, false);
    Code_Function_Add("Ombi_HideVirtualKey", F_VirtualKeyHide, 1, false);
}
