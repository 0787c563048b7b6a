// The CSV reader: rows, widths and quoted fields of files in the save area and the bundle.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/csv_reader.h"
#include "data/ds_container.h"
#include "data/ds_grid.h"
#include "data/ds_native.h"
#include "support/scratch_home.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// A scratch HOME for the save area and a scratch bundle directory.
struct CsvReader : testing::Test {
    // Members are destroyed in reverse order, so `home` goes before the two directories it was
    // opened on.
    TempDir dir;
    TempDir bundle;
    ScratchHome home;

    void SetUp() override
    {
        // A fatal failure inside Open would otherwise only leave that function; this makes SetUp
        // stop too, and the test body is then skipped.
        ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "csv", bundle.Path()));
    }
    void TearDown() override
    {
        home.Close();
    }
    static void Save(const char* name, const std::string& bytes) { SaveArea_Put(name, bytes); }
    void Bundle(const char* name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a load reads it.
        std::ofstream(bundle.File(name), std::ios::binary) << bytes;
    }
    // The grid as rows of cells: strings as they are, any other cell as "#".
    static std::vector<std::vector<std::string>> Cells(int32_t id)
    {
        std::vector<std::vector<std::string>> rows;
        // A failed load arrives here as -1 and gives no rows, which matches none of the expected
        // grids, so the test fails without touching a null grid.
        CDS_Grid* grid = DsGrid_Get(id);
        if (!grid)
            return rows;
        for (int32_t y = 0; y < grid->m_height; y++) {
            rows.emplace_back();
            for (int32_t x = 0; x < grid->m_width; x++) {
                RValue* cell = grid->Cell(x, y);
                rows.back().push_back(RValue_Kind(cell) == VALUE_STRING ? V_Text(*cell) : "#");
            }
        }
        // The grid is destroyed once copied, so an id passed to this helper must not be used
        // again.
        DsTable_Destroy(DS_KIND_GRID, id);
        return rows;
    }
};

using Grid = std::vector<std::vector<std::string>>;

} // namespace

TEST_F(CsvReader, RowsWidthsAndFields)
{
    // In the expected grids "#" marks a cell the reader never wrote. For "a,b\nc,d\n" the final LF
    // opens a third row whose empty text fills only the first cell, giving "" and then "#".
    const struct Case {
        const char* what;
        std::string text;
        Grid want;
    } cases[] = {
        {"two rows, no final break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a final LF adds an empty row", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}, {"", "#"}}},
        {"a final CR LF does not", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"the first row sets the width", "a,b,c\n1,2,3,4,5", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"shorter rows keep the initial cells", "a,b,c\nx", {{"a", "b", "c"}, {"x", "#", "#"}}},
        {"a quoted comma is one cell", "\"x,y\",z", {{"x,y", "z"}}},
        {"two quotes inside quotes give one", "\"x\"\"y\"", {{"x\"y"}}},
        {"numbers stay strings", "12,-3.5", {{"12", "-3.5"}}},
        {"a quoted field after a separator", "a,\"b,c\",d", {{"a", "b,c", "d"}}},
        {"empty fields", ",,", {{"", "", ""}}},
        {"LF blank lines leave rows unfilled at the end", "a\n\nb", {{"a"}, {"b"}, {""}}},
        {"CR LF blank lines are not counted", "a\r\n\r\nb", {{"a"}, {"b"}}},
        {"a lone CR ends a row", "a\rb", {{"a"}, {"b"}}},
    };
    for (const Case& c : cases) {
        Save("t.csv", c.text);
        EXPECT_EQ(Cells(Csv_LoadToGrid("t.csv")), c.want) << c.what;
    }
}

TEST_F(CsvReader, MissingAndEmptyFilesGiveMinusOne)
{
    EXPECT_EQ(Csv_LoadToGrid("missing.csv"), -1);
    Save("empty.csv", "");
    EXPECT_EQ(Csv_LoadToGrid("empty.csv"), -1);
    EXPECT_EQ(Csv_LoadToGrid(nullptr), -1);
    EXPECT_EQ(Csv_LoadToGrid("../escape.csv"), -1);
}

TEST_F(CsvReader, TheSaveAreaIsPreferredToTheBundle)
{
    // The two copies of both.csv differ in content, so the cell read shows which one was opened;
    // only.csv shows the fallback to the bundle.
    Bundle("both.csv", "bundle");
    Bundle("only.csv", "b1,b2");
    Save("both.csv", "save");
    EXPECT_EQ(Cells(Csv_LoadToGrid("both.csv")), (Grid{{"save"}}));
    EXPECT_EQ(Cells(Csv_LoadToGrid("only.csv")), (Grid{{"b1", "b2"}}));
}

TEST(CsvFillGrid, RefusesMissingRowsAndGridsOutsideTheTable)
{
    // The rows are passed as char*, so the text lives in a writable array, not a literal.
    char row[] = "a,b";
    char* rows[] = {row};
    int32_t grid = DsGrid_Create(2, 1);
    EXPECT_FALSE(Csv_FillGrid(nullptr, 1, grid));
    EXPECT_FALSE(Csv_FillGrid(rows, 1, -1));
    EXPECT_FALSE(Csv_FillGrid(rows, 1, 1 << 20));
    EXPECT_TRUE(Csv_FillGrid(rows, 1, grid));
    // The same row went through the refused calls first, so reading "b" also shows they left its
    // text usable.
    EXPECT_EQ(V_Text(*DsGrid_Get(grid)->Cell(1, 0)), "b");
    DsTable_Destroy(DS_KIND_GRID, grid);
}
