// Registration of the file family's builtins.
#include "data/data_setup.h"

#include "data/file_builtins.h"
#include "data/json_builtins.h"
#include "script/builtin_table.h"

// The text-file and binary-file slots are cleared first: a restart of the runner registers again.
void File_RegisterFunctions()
{
    // This releases binary and text handles that are still open without saving them, so a run has
    // to close its files before registration happens again. File_CloseAllBinary does that for the
    // binary ones.
    File_ClearSlots();

    // Each row ties a script name to its handler and an argument count. The handlers index args
    // directly, mostly without looking at argc, so the count must cover the highest index they
    // read: F_FileBinOpen reads args[0] and args[1], hence 2. Raise the count together with any
    // handler that starts to read a further argument.
    Code_Function_Add("file_bin_open", F_FileBinOpen, 2, true);
    Code_Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, true);
    Code_Function_Add("file_bin_close", F_FileBinClose, 1, true);
    Code_Function_Add("file_bin_position", F_FileBinPosition, 1, true);
    Code_Function_Add("file_bin_size", F_FileBinSize, 1, true);
    Code_Function_Add("file_bin_seek", F_FileBinSeek, 2, true);
    Code_Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, true);
    Code_Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, true);

    Code_Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1, true);
    Code_Function_Add("file_text_open_read", F_FileTextOpenRead, 1, true);
    Code_Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, true);
    Code_Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, true);
    Code_Function_Add("file_text_close", F_FileTextClose, 1, true);
    Code_Function_Add("file_text_read_string", F_FileTextReadString, 1, true);
    Code_Function_Add("file_text_read_real", F_FileTextReadReal, 1, true);
    Code_Function_Add("file_text_readln", F_FileTextReadln, 1, true);
    Code_Function_Add("file_text_eof", F_FileTextEof, 1, true);
    Code_Function_Add("file_text_eoln", F_FileTextEoln, 1, true);
    Code_Function_Add("file_text_write_string", F_FileTextWriteString, 2, true);
    Code_Function_Add("file_text_write_real", F_FileTextWriteReal, 2, true);
    Code_Function_Add("file_text_writeln", F_FileTextWriteln, 1, true);

    Code_Function_Add("file_exists", F_FileExists, 1, true);
    Code_Function_Add("file_delete", F_FileDelete, 1, true);
    // Rename and copy both take the source first and the destination second.
    Code_Function_Add("file_rename", F_FileRename, 2, true);
    Code_Function_Add("file_copy", F_FileCopy, 2, true);
    Code_Function_Add("directory_exists", F_DirectoryExists, 1, true);
    Code_Function_Add("directory_create", F_DirectoryCreate, 1, true);
    Code_Function_Add("directory_destroy", F_DirectoryDestroy, 1, true);
    // The search rows pass no handle. The handlers share a single result list, so only one search
    // exists at a time and starting another replaces it. F_FileFindFirst is registered with two
    // arguments but reads only the first, the mask.
    Code_Function_Add("file_find_first", F_FileFindFirst, 2, true);
    Code_Function_Add("file_find_next", F_FileFindNext, 0, true);
    Code_Function_Add("file_find_close", F_FileFindClose, 0, true);
    Code_Function_Add("file_attributes", F_FileAttributes, 2, true);
    Code_Function_Add("filename_name", F_FilenameName, 1, true);
    Code_Function_Add("filename_path", F_FilenamePath, 1, true);
    Code_Function_Add("filename_dir", F_FilenameDir, 1, true);
    Code_Function_Add("filename_drive", F_FilenameDrive, 1, true);
    Code_Function_Add("filename_ext", F_FilenameExt, 1, true);
    // The second argument is the new extension, which may come with or without its dot.
    Code_Function_Add("filename_change_ext", F_FilenameChangeExt, 2, true);

    Code_Function_Add("parameter_count", F_ParameterCount, 0, true);
    Code_Function_Add("parameter_string", F_ParameterString, 1, true);
    Code_Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, true);

    Code_Function_Add("ini_open_from_string", F_IniOpenFromString, 1, true);
    // F_IniOpen is overloaded: the header also declares a direct version for compiled code. The
    // handler parameter's type selects the builtin signature here, and the same holds for
    // F_IniReadReal and F_IniWriteReal below, so a cast or an untyped parameter would lose that
    // choice.
    Code_Function_Add("ini_open", F_IniOpen, 1, true);
    Code_Function_Add("ini_close", F_IniClose, 0, true);
    Code_Function_Add("ini_read_string", F_IniReadString, 3, true);
    Code_Function_Add("ini_read_real", F_IniReadReal, 3, true);
    Code_Function_Add("ini_write_string", F_IniWriteString, 3, true);
    Code_Function_Add("ini_write_real", F_IniWriteReal, 3, true);
    Code_Function_Add("ini_key_exists", F_IniKeyExists, 2, true);
    Code_Function_Add("ini_section_exists", F_IniSectionExists, 1, true);
    Code_Function_Add("ini_key_delete", F_IniKeyDelete, 2, true);
    Code_Function_Add("ini_section_delete", F_IniSectionDelete, 1, true);

}

// Adds the JSON rows together with zip_unzip and load_csv, whose handlers are declared with the
// file family. Leaving out this call therefore also removes those two from scripts. Unlike
// File_RegisterFunctions it clears no slots, so it does not disturb open file handles.
void File_RegisterJsonFunctions()
{
    Code_Function_Add("json_encode", F_JsonEncode, 1, true);
    Code_Function_Add("json_decode", F_JsonDecode, 1, true);
    Code_Function_Add("json_stringify", F_JsonStringify, 1, true);
    Code_Function_Add("json_parse", F_JsonParse, 1, true);

    // The archive comes first and the destination folder second.
    Code_Function_Add("zip_unzip", F_ZipUnzip, 2, true);
    Code_Function_Add("load_csv", F_LoadCsv, 1, true);
}
