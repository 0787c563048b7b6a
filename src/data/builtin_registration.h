// Registration of the builtin families of this folder.
#pragma once

void DS_RegisterFunctions();
void Misc_RegisterFunctions();
void File_RegisterFunctions();
void Buffer_RegisterFunctions();
