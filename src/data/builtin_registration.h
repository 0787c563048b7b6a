// Registration of the builtin families of this folder.
#pragma once

void DS_RegisterFunctions();
// event_inherited, event_perform, event_user and event_perform_object: the first rows of the "Misc.." group,
// before the runner's external calls.
void Misc_RegisterEventFunctions();
void Misc_RegisterFunctions();
void File_RegisterFunctions();
void Buffer_RegisterFunctions();
