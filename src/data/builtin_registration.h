// Registration of the builtin families of this folder.
#pragma once

void DS_RegisterFunctions();
// event_inherited, event_perform, event_user and event_perform_object: the first rows of the "Misc.." group,
// before the runner's external calls.
void Misc_RegisterEventFunctions();
// alarm_set and alarm_get, the variable rows and the collector's; after the GIF rows.
void Misc_RegisterFunctions();
// The date rows, the game speed and extension_get_string: the family's last rows, after the clipboard's.
void Misc_RegisterDateFunctions();
// The file, directory, parameter and ini rows; then, after the http_ rows of net/, the JSON, zip and CSV rows.
void File_RegisterFunctions();
void File_RegisterJsonFunctions();
// buffer_create to buffer_get_address; then, after gpu/'s surface and vertex-buffer rows, buffer_compress
// and buffer_decompress.
void Buffer_RegisterFunctions();
void Buffer_RegisterCompressFunctions();
