// The "EXTN" chunk writer.
#include "gamedata/gamedata_extensions.h"

#include "gamedata/gamedata_writer.h"

// Writes extension packages as nested lists: packages hold files, and files hold functions. Each
// level reserves a list of offset slots first, then patches a slot just before writing its entry,
// so the order of patch and write matters. Arguments are the exception, stored inline behind their
// count.
static void GD_WriteExtensionFunction(GDWriter& w, const GDExtensionFunction& function)
{
    GD_StringRef(w, function.name);
    GD_I32(w, function.id);
    GD_I32(w, function.kind);
    GD_I32(w, function.returnKind);
    GD_StringRef(w, function.externalName);
    GD_I32(w, static_cast<int32_t>(function.argumentKinds.size()));
    for (int32_t kind : function.argumentKinds)
        GD_I32(w, kind);
}

static void GD_WriteExtensionFile(GDWriter& w, const GDExtensionFile& file)
{
    GD_StringRef(w, file.fileName);
    GD_StringRef(w, file.finalName);
    GD_StringRef(w, file.initName);
    GD_I32(w, file.kind);
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(file.functions.size()));
    for (size_t i = 0; i < file.functions.size(); i++) {
        GD_PatchHere(w, slots[i]);
        GD_WriteExtensionFunction(w, file.functions[i]);
    }
}

size_t GD_WriteExtensions(GDWriter& w, const std::vector<GDExtensionPackage>& packages)
{
    GD_BeginChunk(w, "EXTN");
    // Taken before the list is begun, so the returned offset is that of the list's start.
    size_t data = GD_Offset(w);
    std::vector<size_t> packageSlots = GD_BeginList(w, static_cast<uint32_t>(packages.size()));
    for (size_t p = 0; p < packages.size(); p++) {
        const GDExtensionPackage& package = packages[p];
        // An absent package still counts in the list and keeps its slot, so later packages hold
        // their indices; absent files are handled alike.
        if (!package.present)
            continue;
        GD_PatchHere(w, packageSlots[p]);
        GD_StringRef(w, package.name);
        GD_StringRef(w, package.second);
        GD_StringRef(w, package.third);
        std::vector<size_t> fileSlots = GD_BeginList(w, static_cast<uint32_t>(package.files.size()));
        for (size_t f = 0; f < package.files.size(); f++) {
            if (!package.files[f].present)
                continue;
            GD_PatchHere(w, fileSlots[f]);
            GD_WriteExtensionFile(w, package.files[f]);
        }
    }
    GD_EndChunk(w);
    return data;
}
