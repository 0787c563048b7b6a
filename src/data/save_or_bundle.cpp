// Reading a file from the save area, else the bundle.
#include "data/load_save_file.h"

#include "os/load_save.h"

// Both lookups ask the save area first, so a saved file hides a bundled one of the same name.
uint8_t* SaveOrBundle_Read(const char* name, int64_t* length)
{
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_BundleFileExists(name))
        return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

bool SaveOrBundle_Find(const char* name, char* path, size_t pathSize, uint8_t** bytes, int64_t* length)
{
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_ResolveSavePath(path, int(pathSize), name);
        *bytes = LoadSave_ReadSaveFile(name, length);
        // Rests on the existence check alone; whether the read succeeded shows only in *bytes.
        return true;
    }
    if (LoadSave_BundleFileExists(name)) {
        LoadSave_ResolveBundlePath(path, int(pathSize), name);
        *bytes = LoadSave_ReadBundleFile(name, length);
        return true;
    }
    // Here path, *bytes and *length keep whatever the caller had put in them.
    return false;
}
