// Save-area paths: the resolver of written file names and directory creation.
#pragma once

// The save-area path of name in destination (size bytes): "assets/" and save-prefix names keep the
// save prefix once, other names are appended to it, lower-cased (A-Z only), with '\\' turned into '/'.
// With unrestricted paths a name is used as it is. -1, with destination empty, for a null name or a
// path that does not fit; else 0.
int LoadSave_ResolveSavePath(char* destination, int size, const char* name);

// Creates the directory and every missing parent; one trailing separator is ignored. Edits path in
// place. True when the directory exists afterwards.
bool Directory_Create(char* path);
bool Directory_Exists(const char* path);
