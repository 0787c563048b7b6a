// Fuzz target over the CSV reader: each input is written to a file in a scratch save area and loaded
// as a grid, whose every cell must be a string or the grid's initial value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/csv_reader.h"
#include "data/ds_container.h"
#include "data/ds_grid.h"
#include "data/ds_native.h"
#include "os/load_save.h"

namespace {

char s_home[] = "/tmp/csv_load_fuzz.XXXXXX";

// The scratch HOME goes when the run ends.
void RemoveSaveArea()
{
    std::string home = s_home;
    unlink((home + "/.config/csvfuzz/input.csv").c_str());
    rmdir((home + "/.config/csvfuzz").c_str());
    rmdir((home + "/.config").c_str());
    rmdir(home.c_str());
}

bool SetUpSaveArea()
{
    if (!mkdtemp(s_home))
        return false;
    std::atexit(RemoveSaveArea);
    const char* home = s_home;
    setenv("HOME", home, 1);
    SaveArea_SetGameName("csvfuzz");
    SaveArea_SetSandbox(true);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = SetUpSaveArea();
    if (!ready)
        std::abort();
    if (!LoadSave_WriteSaveFile("input.csv", data, int64_t(size)))
        std::abort();
    int32_t id = Csv_LoadToGrid("input.csv");
    if (size == 0) {
        if (id != -1)
            std::abort();
        return 0;
    }
    CDS_Grid* grid = DsGrid_Get(id);
    if (!grid) {
        // Only a grid too large to allocate is refused.
        if (size < 4096)
            std::abort();
        return 0;
    }
    // Every line break can add at most one row, and every comma at most one column.
    size_t breaks = 0, commas = 0;
    for (size_t i = 0; i < size; i++) {
        breaks += data[i] == '\n' || data[i] == '\r';
        commas += data[i] == ',';
    }
    if (grid->m_height < 1 || size_t(grid->m_height) > breaks + 1 || grid->m_width < 1 || size_t(grid->m_width) > commas + 1)
        std::abort();
    for (int32_t y = 0; y < grid->m_height; y++)
        for (int32_t x = 0; x < grid->m_width; x++) {
            int32_t kind = RValue_Kind(grid->Cell(x, y));
            if (kind != VALUE_STRING && kind != VALUE_REAL)
                std::abort();
        }
    DsTable_Destroy(DS_KIND_GRID, id);
    return 0;
}
