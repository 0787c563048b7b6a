// The path builtins: each finds its path by index and calls one path operation.
#include "instance/path_builtins.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "instance/path_table.h"
#include "script/runtime_error.h"

// Lets scripts read and change paths by index, the index being argument 0 except in F_PathAdd,
// which takes none. PathArg turns that index into a pointer, and a null pointer is how a missing
// path shows itself. Two macros stamp out the plain cases: getters answer -1 for a missing path,
// and edits silently do nothing. The functions that copy, join or delete are written out, because
// they raise an error for a missing path. Path lifetime stays with the path table; the pointers
// used here are borrowed for one call.
static CPath* PathArg(RValue* args)
{
    return Path_Data(ZyGetInt32(args, 0));
}

PATH_BUILTIN(F_PathExists)
{
    (void)self, (void)other, (void)argc;
    BuiltinResult_Real(result, Path_Exists(ZyGetInt32(args, 0)) ? 1.0 : 0.0);
}

PATH_BUILTIN(F_PathGetName)
{
    (void)self, (void)other, (void)argc;
    // Path_GetName answers a missing path with the text "<undefined>", so the string handed on is
    // never null.
    RValue_SetString(&result, Path_GetName(ZyGetInt32(args, 0)));
}

// A getter of a number of the path; -1 for a missing path.
#define PATH_GETTER(name, expression)                                  \
    PATH_BUILTIN(name)                                                 \
    {                                                                  \
        (void)self, (void)other, (void)argc;                           \
        const CPath* path = PathArg(args);                             \
        BuiltinResult_Real(result, path ? double(expression) : -1.0);  \
    }

// The expression is evaluated only when the path was found, so argument 1 isn't read for a missing
// path. A coordinate can itself be -1, so the point and position getters alone don't prove that a
// path is missing; F_PathExists does.
PATH_GETTER(F_PathGetLength, path->GetLength())
PATH_GETTER(F_PathGetKind, path->GetKind())
PATH_GETTER(F_PathGetPrecision, path->GetPrecision())
PATH_GETTER(F_PathGetNumber, path->GetNumber())
PATH_GETTER(F_PathGetPointX, path->GetPoint(ZyGetInt32(args, 1)).x)
PATH_GETTER(F_PathGetPointY, path->GetPoint(ZyGetInt32(args, 1)).y)
PATH_GETTER(F_PathGetPointSpeed, path->GetPoint(ZyGetInt32(args, 1)).speed)
PATH_GETTER(F_PathGetX, path->GetX(ZyGetFloat(args, 1)))
PATH_GETTER(F_PathGetY, path->GetY(ZyGetFloat(args, 1)))
PATH_GETTER(F_PathGetSpeed, path->GetSpeed(ZyGetFloat(args, 1)))

PATH_BUILTIN(F_PathGetClosed)
{
    (void)self, (void)other, (void)argc;
    const CPath* path = PathArg(args);
    // A missing path counts as open here and gives 0, not the -1 of the macro getters.
    BuiltinResult_Real(result, path && path->GetClosed() ? 1.0 : 0.0);
}

// An operation on an existing path; a missing path is left alone.
#define PATH_OPERATION(name, statement)      \
    PATH_BUILTIN(name)                       \
    {                                        \
        (void)result, (void)self, (void)other, (void)argc; \
        if (CPath* path = PathArg(args))     \
            statement;                       \
    }

// The macro puts each statement inside a null check with path and args in scope, so further
// arguments are read only for an existing path. The result is left as the caller passed it.
PATH_OPERATION(F_PathSetKind, path->SetKind(ZyGetInt32(args, 1)))
PATH_OPERATION(F_PathSetClosed, path->SetClosed(ZyGetBool(args, 1)))
PATH_OPERATION(F_PathSetPrecision, path->SetPrecision(ZyGetInt32(args, 1)))
PATH_OPERATION(F_PathAddPoint, path->AddPoint(ZyGetFloat(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3)))
PATH_OPERATION(F_PathInsertPoint,
               path->InsertPoint(ZyGetInt32(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3), ZyGetFloat(args, 4)))
PATH_OPERATION(F_PathChangePoint,
               path->ChangePoint(ZyGetInt32(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3), ZyGetFloat(args, 4)))
PATH_OPERATION(F_PathDeletePoint, path->DeletePoint(ZyGetInt32(args, 1)))
PATH_OPERATION(F_PathClearPoints, path->Clear())
PATH_OPERATION(F_PathReverse, path->Reverse())
PATH_OPERATION(F_PathMirror, path->Mirror())
PATH_OPERATION(F_PathFlip, path->Flip())
PATH_OPERATION(F_PathRotate, path->Rotate(ZyGetFloat(args, 1)))
PATH_OPERATION(F_PathRescale, path->Scale(ZyGetFloat(args, 1), ZyGetFloat(args, 2)))
PATH_OPERATION(F_PathShift, path->Shift(ZyGetFloat(args, 1), ZyGetFloat(args, 2)))

PATH_BUILTIN(F_PathAdd)
{
    (void)self, (void)other, (void)argc, (void)args;
    BuiltinResult_Real(result, Path_Add());
}

PATH_BUILTIN(F_PathDuplicate)
{
    (void)self, (void)other, (void)argc;
    int32_t index = ZyGetInt32(args, 0);
    // Checked before the call so that the script gets an error message; the -1 Path_Duplicate
    // returns for a missing path therefore never reaches the result.
    if (!Path_Exists(index)) {
        RaiseErrorText("Trying to duplicate non-existing path.");
        BuiltinResult_Real(result, 0);
        return;
    }
    BuiltinResult_Real(result, Path_Duplicate(index));
}

PATH_BUILTIN(F_PathAssign)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Argument 0 is the target and argument 1 the source. An empty target slot inside the table is
    // accepted. Assigning a path to itself raises its own error in Path_Assign, and this one
    // follows it.
    if (!Path_Assign(ZyGetInt32(args, 0), ZyGetInt32(args, 1)))
        RaiseErrorText("Error assigning a path.");
}

PATH_BUILTIN(F_PathAppend)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPath* destination = PathArg(args);
    // Both ends are looked up and tested separately, so that the message tells which of the two is
    // missing.
    if (!destination) {
        RaiseErrorText("Appending to non-existing path.");
        return;
    }
    const CPath* source = Path_Data(ZyGetInt32(args, 1));
    if (!source) {
        RaiseErrorText("Appending a non-existing path.");
        return;
    }
    destination->Append(source);
}

PATH_BUILTIN(F_PathDelete)
{
    (void)self, (void)other, (void)argc;
    int32_t index = ZyGetInt32(args, 0);
    if (!Path_Exists(index)) {
        RaiseErrorText("Trying to delete non-existing path.");
        BuiltinResult_Real(result, 0);
        return;
    }
    // The slot is emptied but stays in the table, so other indices don't move: deleting path 2 of
    // 0 to 4 leaves 3 and 4 where they were.
    Path_Delete(index);
    BuiltinResult_Real(result, 1);
}
