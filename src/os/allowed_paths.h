// The list of paths outside the save area that the game may still write: directories and single files.
#pragma once

struct AllowedPath {
    AllowedPath* next;
    char* path;       // own copy
    bool isDirectory;
};

// The process's list, newest entry first; it only grows.
extern AllowedPath* g_AllowedPaths;

// A directory entry accepts a path that starts with it (case-sensitive, by characters); a file entry
// one equal to it ignoring the case of single-byte letters.
bool Whitelist_Contains(const AllowedPath* list, const char* path);
// As Whitelist_Contains, over directory entries only.
bool Whitelist_ContainsDirectory(const AllowedPath* list, const char* path);
// Pushes an entry holding a copy of path onto *list; answers the previous head.
AllowedPath* Whitelist_Add(AllowedPath** list, const char* path, bool isDirectory);
