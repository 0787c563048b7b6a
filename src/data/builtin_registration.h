// Registration of the builtin families of this folder.
#pragma once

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
