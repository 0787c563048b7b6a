// Registration of the maths family: 138 rows in their fixed order, aliases sharing one native function;
// instance/ registers the three method rows between the two parts.
#include "data/data_setup.h"
#include "data/math_builtins.h"
#include "script/builtin_table.h"

// Feeds the type tests, array, random, maths, string, geometry and weak-reference builtins to the
// builtin table. Two constant arrays hold one row per script name, and two functions walk them
// from top to bottom, making one Code_Function_Add call per row, so the order of the rows is the
// order of registration. Math_RegisterTypeFunctions has to run first, then the method rows of
// instance/, then Math_RegisterFunctions. Nothing is computed or remembered here: adding a builtin
// means adding a row, and a row put in the middle moves all those after it one place on.
struct MathRow {
    // The name as scripts spell it. Two rows may carry different names for one function, as
    // randomize and randomise do; each is still registered by a call of its own. The names are
    // string literals, so the pointer stays valid for the whole run.
    const char* name;
    BuiltinFunction function;
    // The number of arguments the builtin takes, or -1 when it varies. It has to agree with what
    // the function reads: F_Clamp takes args 0, 1 and 2 without looking at argc, so its row says
    // 3, while F_Mean loops up to argc and has -1. A new function that ignores argc needs its
    // exact count here.
    int argCount;
};

// Kept apart from s_mathRows only because other rows are registered between the two. Joining the
// arrays, or moving a row from one to the other, would change the order of registration.
static const MathRow s_mathTypeRows[] = {
    // Type tests and values.
    {"is_bool", F_IsBool, 1},
    {"is_real", F_IsReal, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"is_struct", F_IsStruct, 1},
    {"zyAsm", F_ZyAsm, 1},
};

// After instance/'s method rows.
static const MathRow s_mathRows[] = {
    {"is_method", F_IsMethod, 1},
    {"is_nan", F_IsNanBuiltin, 1},
    {"is_infinity", F_IsInfinity, 1},
    {"typeof", F_Typeof, 1},
    {"instanceof", F_Instanceof, 1},
    // Arrays.
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGetBuiltin, 2},
    {"array_set", F_ArraySetBuiltin, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 3},
    {"array_set_2D", F_ArraySet2DBuiltin, 4},
    {"array_set_2D_pre", F_ArraySet2DPre, 4},
    {"array_set_2D_post", F_ArraySet2DPost, 4},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, -1},
    {"array_pop", F_ArrayPop, 1},
    {"array_insert", F_ArrayInsert, -1},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"@@array_set_owner@@", F_ArraySetOwnerBuiltin, 1},
    // Random.
    {"random", F_RandomBuiltin, 1},
    {"random_range", F_RandomRangeBuiltin, 2},
    {"irandom", F_IRandomBuiltin, 1},
    {"irandom_range", F_IRandomRangeBuiltin, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
    // Rounding, powers and logarithms.
    {"abs", F_AbsBuiltin, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_SignBuiltin, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    // Trigonometry.
    {"sin", F_SinBuiltin, 1},
    {"cos", F_CosBuiltin, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},
    {"arctan", F_ArcTan, 1},
    {"arctan2", F_ArcTan2, 2},
    {"dsin", F_DSin, 1},
    {"dcos", F_DCos, 1},
    {"dtan", F_DTan, 1},
    {"darcsin", F_DArcSin, 1},
    {"darccos", F_DArcCos, 1},
    {"darctan", F_DArcTan, 1},
    {"darctan2", F_DArcTan2, 2},
    {"degtorad", F_DegToRadBuiltin, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_Logn, 2},
    // Many-argument maths.
    {"min", F_MinBuiltin, -1},
    {"max", F_MaxBuiltin, -1},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_ChooseBuiltin, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    // Conversions.
    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    {"string", F_StringBuiltin, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    // Strings.
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPosBuiltin, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAtBuiltin, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    // Geometry.
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirectionBuiltin, 4},
    {"lengthdir_x", F_LengthdirXBuiltin, 2},
    {"lengthdir_y", F_LengthdirYBuiltin, 2},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_normalized", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
    // Epsilon, angles, weak references.
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    {"angle_difference", F_AngleDifference, 2},
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
};

// The first part of the family. It keeps no record of having run, so a second call would pass the
// same names to Code_Function_Add again.
void Math_RegisterTypeFunctions()
{
    // The loop takes its bounds from the array, so a new row needs no count to be changed.
    for (const MathRow& row : s_mathTypeRows)
        Code_Function_Add(row.name, row.function, row.argCount, true);
}

// The second part, for the rows that follow the method builtins. The aliases rely on nothing
// special here: array_length and array_length_1d reach the table as two separate entries with the
// same function pointer and count.
void Math_RegisterFunctions()
{
    for (const MathRow& row : s_mathRows)
        Code_Function_Add(row.name, row.function, row.argCount, true);
}
