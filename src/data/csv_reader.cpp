// The CSV reader: rows at line breaks, fields at commas outside double quotes.
#include "data/csv_reader.h"

#include <cstring>

#include "core/memory_manager.h"
#include "data/ds_grid.h"
#include "data/ds_native.h"
#include "data/grid_cell_text.h"
#include "data/load_save_file.h"

// Walks one row's fields, storing each as a string cell of row `row` when a grid is given; the field
// count. A quote opens a field's quoting only at its start and closes it only before a comma or the
// end; other quotes are taken in pairs, every second one kept.
static int32_t Csv_ParseRow(const char* text, CDS_Grid* grid, int32_t row)
{
    size_t length = text ? std::strlen(text) : 0;
    char* field = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    size_t n = 0;
    int32_t column = 0;
    bool inQuotes = false, afterSeparator = false, loneQuote = false;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '"') {
            if (inQuotes && (text[i + 1] == ',' || text[i + 1] == '\0'))
                inQuotes = false;
            else if (i == 0 || afterSeparator)
                inQuotes = true;
            else if (loneQuote) {
                field[n++] = '"';
                loneQuote = false;
            } else {
                loneQuote = true;
            }
        } else if (c == ',' && !inQuotes) {
            field[n] = 0;
            if (grid)
                Support_GridSetCellText(grid, column, row, field);
            column++;
            n = 0;
            afterSeparator = true;
            continue;
        } else {
            field[n++] = c;
        }
        if (c != ',')
            afterSeparator = false;
    }
    field[n] = 0;
    if (grid)
        Support_GridSetCellText(grid, column, row, field);
    MemoryManager::Free(field);
    return column + 1;
}

bool Csv_FillGrid(char** rows, int32_t rowCount, int32_t grid)
{
    int32_t tableSize = 0;
    DsGrid_GetTable(&tableSize);
    if (!rows || grid < 0 || grid >= tableSize)
        return false;
    CDS_Grid* target = DsGrid_Get(grid);
    for (int32_t i = 0; i < rowCount; i++)
        Csv_ParseRow(rows[i] ? rows[i] : "", target, i);
    return true;
}

// Lines: a line feed ends one, a carriage return ends one, and a run of breaks that begins with a
// carriage return counts once; the text's end closes the last unless such a run ends it.
static int64_t Csv_CountRows(const uint8_t* data, int64_t length)
{
    int64_t rows = 0;
    bool crRun = false;
    for (int64_t i = 0; i < length; i++) {
        if (data[i] == '\n') {
            rows += crRun ? 0 : 1;
        } else if (data[i] == '\r') {
            rows += crRun ? 0 : 1;
            crRun = true;
        } else {
            crRun = false;
        }
    }
    return rows + (crRun ? 0 : 1);
}

// Cuts the block at its line breaks and points each row at its first byte; rows no line starts stay
// null.
static void Csv_CutRows(uint8_t* data, int64_t length, char** rows, int64_t rowCount)
{
    bool rowStart = true, crRun = false;
    int64_t row = 0;
    for (int64_t i = 0; i < length && row < rowCount; i++) {
        if (data[i] == '\r') {
            data[i] = 0;
            row += rowStart || crRun ? 0 : 1;
            rowStart = false;
            crRun = true;
        } else if (data[i] == '\n') {
            data[i] = 0;
            row += rowStart || crRun ? 0 : 1;
            rowStart = true;
            crRun = false;
        } else {
            if (rowStart || crRun)
                rows[row] = reinterpret_cast<char*>(data + i);
            rowStart = crRun = false;
        }
    }
    if (row < rowCount && (rowStart || crRun))
        rows[row] = reinterpret_cast<char*>(data + length);
}

int32_t Csv_LoadToGrid(const char* name)
{
    int64_t length = 0;
    uint8_t* data = SaveOrBundle_Read(name, &length);
    if (!data)
        return -1;
    int64_t rowCount = length > 0 ? Csv_CountRows(data, length) : 0;
    if (rowCount <= 0 || rowCount > INT32_MAX) {
        MemoryManager::Free(data);
        return -1;
    }
    char** rows = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * size_t(rowCount), __FILE__, __LINE__, true));
    Csv_CutRows(data, length, rows, rowCount);
    int32_t width = Csv_ParseRow(rows[0], nullptr, 0);
    int32_t grid = DsGrid_Create(width, int32_t(rowCount));
    CDS_Grid* made = DsGrid_Get(grid);
    // A grid too large to allocate is left without cells.
    bool ok = made && made->InBounds(width - 1, rowCount - 1) && Csv_FillGrid(rows, int32_t(rowCount), grid);
    if (!ok && made) {
        DsTable_Destroy(DS_KIND_GRID, grid);
        grid = -1;
    }
    MemoryManager::Free(rows);
    MemoryManager::Free(data);
    return ok ? grid : -1;
}
