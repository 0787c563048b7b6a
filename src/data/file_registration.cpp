// Registration of the file family's builtins built so far.
#include "data/builtin_registration.h"

#include "data/json_builtins.h"
#include "script/builtin_table.h"

// least real: the binary-file, text-file, file-system, parameter, ini and HTTP rows come before the
// JSON rows (after clearing the file slots), and zip_unzip and load_csv after them.
void File_RegisterFunctions()
{
    Code_Function_Add("json_encode", F_JsonEncode, 1, true);
    Code_Function_Add("json_decode", F_JsonDecode, 1, true);
    Code_Function_Add("json_stringify", F_JsonStringify, 1, true);
    Code_Function_Add("json_parse", F_JsonParse, 1, true);
}
