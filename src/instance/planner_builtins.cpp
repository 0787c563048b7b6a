// The mp_linear_* and mp_potential_* builtins. A caller that is not an instance is left alone.
#include "instance/game_builtins.h"

#include "core/builtin_record.h"
#include "instance/instance.h"
#include "instance/motion_planner.h"
#include "instance/path_table.h"
#include "script/runtime_error.h"

namespace {

// The path of a path builtin; raises the error for a missing one.
CPath* Planner_PathOrError(RValue* args)
{
    // If the raise returns, the null path goes back to the caller, so each path builtin tests it
    // before planning.
    CPath* path = Path_Data(ZyGetInt32(args, 0));
    if (!path)
        RaiseErrorText("Trying to assign to a non-existing path.");
    return path;
}

}  // namespace

GAME_BUILTIN(F_MpLinearStep)
{
    (void)other, (void)argc;
    // The planner takes target and flag ahead of the three floats, while the script passes them
    // last. Here the target is fixed to all and argument 3 supplies only the flag.
    if (CInstance* instance = Game_SelfInstance(self))
        Game_SetReal(result, Motion_LinearStep(instance, PLANNER_TARGET_ALL, ZyGetBool(args, 3), ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2)));
}

// Argument 3 is the target in this variant, not a flag; the flag is fixed to true, so that every
// instance the target names counts, solid or not.
GAME_BUILTIN(F_MpLinearStepObject)
{
    (void)other, (void)argc;
    if (CInstance* instance = Game_SelfInstance(self))
        Game_SetReal(result, Motion_LinearStep(instance, ZyGetInt32(args, 3), true, ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2)));
}

GAME_BUILTIN(F_MpLinearPath)
{
    (void)other, (void)argc;
    // Checked before the path is looked up, so a caller that is not an instance gets no error even
    // when the path is missing.
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    // The path takes argument 0, which moves everything else up by one from the step builtin: the
    // floats are 1 to 3 and the flag is 4.
    if (CPath* path = Planner_PathOrError(args))
        Game_SetReal(result, Motion_LinearPath(instance, path, PLANNER_TARGET_ALL, ZyGetBool(args, 4), ZyGetFloat(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3)));
}

GAME_BUILTIN(F_MpLinearPathObject)
{
    (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    if (CPath* path = Planner_PathOrError(args))
        Game_SetReal(result, Motion_LinearPath(instance, path, ZyGetInt32(args, 4), true, ZyGetFloat(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3)));
}

// Needs no instance, unlike the other builtins here: the settings are passed on whoever calls, and
// result is left unwritten.
GAME_BUILTIN(F_MpPotentialSettings)
{
    (void)result, (void)self, (void)other, (void)argc;
    Motion_PotentialSettings(ZyGetBool(args, 3), ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2));
}

GAME_BUILTIN(F_MpPotentialStep)
{
    (void)other, (void)argc;
    if (CInstance* instance = Game_SelfInstance(self))
        Game_SetReal(result, Motion_PotentialStep(instance, PLANNER_TARGET_ALL, ZyGetBool(args, 3), ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2)));
}

GAME_BUILTIN(F_MpPotentialStepObject)
{
    (void)other, (void)argc;
    // Same argument layout as the linear object step, so the two differ only in the planner
    // function they reach.
    if (CInstance* instance = Game_SelfInstance(self))
        Game_SetReal(result, Motion_PotentialStep(instance, ZyGetInt32(args, 3), true, ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2)));
}

GAME_BUILTIN(F_MpPotentialPath)
{
    (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    // One more float than the linear path builtin, at argument 4, which pushes the flag to 5.
    if (CPath* path = Planner_PathOrError(args))
        Game_SetReal(result, Motion_PotentialPath(instance, path, PLANNER_TARGET_ALL, ZyGetBool(args, 5), ZyGetFloat(args, 1), ZyGetFloat(args, 2),
                                                  ZyGetFloat(args, 3), ZyGetFloat(args, 4)));
}

GAME_BUILTIN(F_MpPotentialPathObject)
{
    (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    // Argument 5 is read as an integer target here, where the plain variant reads it as a flag.
    if (CPath* path = Planner_PathOrError(args))
        Game_SetReal(result, Motion_PotentialPath(instance, path, ZyGetInt32(args, 5), true, ZyGetFloat(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3),
                                                  ZyGetFloat(args, 4)));
}
