// The mp_grid_* builtins.
#include "instance/game_builtins.h"

#include "core/builtin_record.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/motion_grid.h"
#include "instance/path_table.h"
#include "script/runtime_error.h"

namespace {

int32_t In(RValue* args, int i)
{
    return ZyGetInt32(args, i);
}

}  // namespace

GAME_BUILTIN(F_MpGridCreate)
{
    (void)self, (void)other, (void)argc;
    // The script receives the new grid's index, or -1 when the counts or sizes are refused.
    Game_SetReal(result, MPGrid_Create(In(args, 0), In(args, 1), In(args, 2), In(args, 3), In(args, 4), In(args, 5)));
}

GAME_BUILTIN(F_MpGridDestroy) { (void)result, (void)self, (void)other, (void)argc; MPGrid_Destroy(In(args, 0)); }
GAME_BUILTIN(F_MpGridClearAll) { (void)result, (void)self, (void)other, (void)argc; MPGrid_ClearAll(In(args, 0)); }
// Cell builtins take column and row indices; a cell outside the grid is ignored.
GAME_BUILTIN(F_MpGridClearCell) { (void)result, (void)self, (void)other, (void)argc; MPGrid_ClearCell(In(args, 0), In(args, 1), In(args, 2)); }
GAME_BUILTIN(F_MpGridAddCell) { (void)result, (void)self, (void)other, (void)argc; MPGrid_AddCell(In(args, 0), In(args, 1), In(args, 2)); }

GAME_BUILTIN(F_MpGridClearRectangle)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Unlike the cell builtins, these are room coordinates, which are divided into cells later.
    MPGrid_ClearRectangle(In(args, 0), In(args, 1), In(args, 2), In(args, 3), In(args, 4));
}

GAME_BUILTIN(F_MpGridAddRectangle)
{
    (void)result, (void)self, (void)other, (void)argc;
    MPGrid_AddRectangle(In(args, 0), In(args, 1), In(args, 2), In(args, 3), In(args, 4));
}

GAME_BUILTIN(F_MpGridGetCell)
{
    (void)self, (void)other, (void)argc;
    // A -1 can mean a blocked cell, a cell outside or an invalid grid; the script can't tell them
    // apart.
    Game_SetReal(result, MPGrid_GetCell(In(args, 0), In(args, 1), In(args, 2)));
}

GAME_BUILTIN(F_MpGridAddInstances)
{
    (void)result, (void)argc;
    int32_t grid = In(args, 0);
    int32_t target = In(args, 1);
    bool precise = ZyGetBool(args, 2);
    // Checked once up front, so an invalid grid costs no walk over the instances.
    if (!MPGrid_Data(grid))
        return;
    CInstanceIterator it;
    it.Init(target, Game_SelfInstance(self), Game_SelfInstance(other), false);
    for (ZyObjectBase* object = it.Current(); object; it.Next(), object = it.Current()) {
        CInstance* instance = CInstance_From(object);
        // The target may yield objects that are not instances or are no longer live, and these are
        // passed over.
        if (instance && CInstance_IsLive(instance))
            MPGrid_AddInstance(grid, instance, precise);
    }
}

GAME_BUILTIN(F_MpGridPath)
{
    (void)self, (void)other, (void)argc;
    CPath* path = Path_Data(In(args, 1));
    // The path must exist before the search, which writes into it. On this error the result is
    // left unset.
    if (!path) {
        RaiseErrorText("Trying to assign to a non-existing path.");
        return;
    }
    // The script gets 1 when a route was written and 0 otherwise, which includes an invalid grid
    // and endpoints that are blocked or outside.
    Game_SetReal(result, MPGrid_Path(In(args, 0), path, In(args, 2), In(args, 3), In(args, 4), In(args, 5), ZyGetBool(args, 6)));
}

GAME_BUILTIN(F_MpGridToDsGrid) { (void)result, (void)self, (void)other, (void)argc; MPGrid_ToDsGrid(In(args, 0), In(args, 1)); }
