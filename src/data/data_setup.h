// What the runner calls to register, start and end this folder's part of the game: the builtin
// families' rows, the JSON object, and the files and saves still open at the end.
#pragma once

// The builtin families' rows of this folder, each added once at start-up in the runner's order. The
// data-structure family's rows.
void DS_RegisterFunctions();
// The miscellaneous family's rows of this folder: the collector's, after instance/'s alarm and variable
// rows; the date rows, after the clipboard's; extension_get_string, the family's last row, after
// instance/'s game speed.
void Misc_RegisterFunctions();
void Misc_RegisterDateFunctions();
void Misc_RegisterExtensionFunctions();
// The file, directory, parameter and ini rows; then, after the http_ rows of net/, the JSON, zip and CSV rows.
void File_RegisterFunctions();
void File_RegisterJsonFunctions();
// buffer_create to buffer_get_address; then, after gpu/'s surface and vertex-buffer rows, buffer_compress
// and buffer_decompress.
void Buffer_RegisterFunctions();
void Buffer_RegisterCompressFunctions();
// The maths family's rows: is_bool to zyAsm, then (after instance/'s method rows) is_method to
// weak_ref_any_alive; once, at start-up.
void Math_RegisterTypeFunctions();
void Math_RegisterFunctions();

// Adds the global "JSON" object, once the prototypes it builds on are set up; nothing without a global object.
void JS_SetupJSON();

// Shutdown: every open text or binary file is closed, so writable ones are written.
void File_CloseAllText();
void File_CloseAllBinary();

// Frees the pending entries, the open group and the option texts; requests on the list are freed
// with the list (AsyncQueue_FreeAll).
void AsyncSaveLoad_FreeAll();
