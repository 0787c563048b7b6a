// Secure map files and buffers: the exact saved text, loading on the same machine, and every refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "data/buffer.h"
#include "data/ds_map.h"
#include "data/secure_map_header.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"
#include "os/os_services.h"
#include "support/scratch_home.h"
#include "support/temp_dir.h"

using namespace dstest;

namespace {

// The same text, newline included, goes into the machine id file and into Header, so that the two
// headers can be compared.
const char* const MACHINE = "0123456789abcdef0123456789abcdef\n";

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch HOME for the save area and machine-id files the test writes.
struct SecureMap : DsTablesFixture {
    // Declared before home because home lies inside it: members are destroyed in reverse order, so
    // the directory goes last.
    TempDir dir;
    ScratchHome home;

    void SetUp() override
    {
        DsTablesFixture::SetUp();
        // files land under the scratch HOME, never in the working directory
        ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "securemap"));
        SetMachine(MACHINE);
    }
    // The machine id paths point into dir, so they are replaced before dir is destroyed. Buffers
    // and the scratch home go before the base fixture, the reverse of the setup.
    void TearDown() override
    {
        OSServices_SetMachineIdFiles(nullptr, nullptr);
        Buffer_FreeAll();
        home.Close();
        DsTablesFixture::TearDown();
    }
    // The second path names a file that is never created, so the id can come only from the first.
    // Calling this again in the middle of a test acts as a move to another machine.
    void SetMachine(const std::string& id)
    {
        WriteFile(dir.File("machine-id"), id);
        OSServices_SetMachineIdFiles(dir.File("machine-id").c_str(), dir.File("no-such-file").c_str());
    }
    static std::string SavedPath(const char* name) { return SaveArea_PathOf(name); }
    // Builds the header a save on the given machine should carry. The array has one byte more than
    // the header for the NUL that ends the returned text.
    static std::string Header(const char* machine)
    {
        char header[SECURE_HEADER_SIZE + 1];
        SecureHeader_BuildFor(machine, header);
        return header;
    }
    // A map holding a -> 1, saved under the name; the file's bytes.
    std::string SaveA(const char* name)
    {
        // The map is not destroyed after the save, so each call leaves one more live map. Tests
        // that count live maps must take their starting count after it.
        double m = CallReal("ds_map_create");
        RValue a = V_String("a"), file = V_String(name);
        Call("ds_map_add", {V_Real(m), a, V_Real(1)});
        EXPECT_EQ(CallReal("ds_map_secure_save", {V_Real(m), file}), 0);
        RValue_Release(&a);
        RValue_Release(&file);
        return ReadWholeFile(SavedPath(name));
    }
    // Gives the index of a newly loaded map, or -1 when the load is refused.
    double Load(const char* name)
    {
        RValue file = V_String(name);
        double map = CallReal("ds_map_secure_load", {file});
        RValue_Release(&file);
        return map;
    }
};

} // namespace

TEST_F(SecureMap, SavedTextAndHeader)
{
    std::string saved = SaveA("save.dat");
    // The JSON text is 12 characters, 13 bytes with its NUL. Base64 turns each started group of 3
    // bytes into 4 characters, so 5 groups give 20 after the 80 of the header.
    ASSERT_EQ(saved.size(), 80u + 20u);
    std::string header = saved.substr(0, 80);
    EXPECT_EQ(header.find_first_not_of("0123456789abcdef"), std::string::npos) << header;
    EXPECT_EQ(header, Header(MACHINE));
    EXPECT_EQ(saved.substr(80), "eyAiYSI6IDEuMCB9AA==") << "the Base64 of { \"a\": 1.0 } and its NUL";
    EXPECT_NE(Header("another machine\n"), header);

    RValue file = V_String("empty.dat");
    // No map 42 exists, yet the save succeeds and writes an empty object: "{ }" and its NUL are 4
    // bytes, hence 8 Base64 characters.
    EXPECT_EQ(CallReal("ds_map_secure_save", {V_Real(42), file}), 0) << "no index error";
    EXPECT_EQ(ReadWholeFile(SavedPath("empty.dat")), header + "eyB9AA==");
    RValue_Release(&file);

    // A name that climbs out of the save area is refused with -1, unlike the missing map above.
    RValue outside = V_String("../../escape.dat");
    EXPECT_EQ(CallReal("ds_map_secure_save", {V_Real(42), outside}), -1) << "nothing was written";
    RValue_Release(&outside);
}

TEST_F(SecureMap, LoadsOnTheSameMachine)
{
    SaveA("save.dat");
    double map = Load("save.dat");
    ASSERT_GE(map, 0);
    RValue a = V_String("a");
    EXPECT_EQ(CallReal("ds_map_find_value", {V_Real(map), a}), 1);
    EXPECT_EQ(CallReal("ds_map_size", {V_Real(map)}), 1);
    RValue_Release(&a);
    EXPECT_EQ(Load("missing.dat"), -1);
}

// Each refusal gives -1 and leaves no map behind.
TEST_F(SecureMap, Refusals)
{
    std::string good = SaveA("good.dat");
    std::string header = good.substr(0, 80);
    // Counted after SaveA, whose own map stays live, so any rise from here on comes from a refused
    // load that left its map behind.
    int32_t liveBefore = DsMap_CountLive();
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string changed = good;
    // Swaps in a different hex digit whatever was there, so the header keeps its length and
    // alphabet and is wrong only in value.
    changed[5] = changed[5] == 'a' ? 'b' : 'a';
    const Case cases[] = {
        {"a changed header character", changed},
        {"a file under 80 bytes", good.substr(0, 79)},
        {"the header alone", header},
        {"bad Base64", header + "eyAiYSI6*DEuMCB9AA=="},
        {"Base64 cut short", header + "eyAiYSI6IDEuMCB9AA="},
        {"padding inside", header + "ey=iYSI6IDEuMCB9AA=="},
        {"JSON that is no object", header + "WzFdAA=="},       // [1] and its NUL
        {"JSON that does not parse", header + "e2JhZH0A"},     // {bad} and its NUL
        {"text without its NUL", header + "eyAiYSI6IDEuMCB9"}, // decodes, and is still terminated
    };
    for (const Case& c : cases) {
        WriteFile(SavedPath("case.dat"), c.bytes);
        double map = Load("case.dat");
        // The one case that loads: 16 Base64 characters decode to exactly the 12 characters of the
        // JSON. Its map stays live, so it has to be the last case, or the count check would fail
        // for those after it.
        if (std::string(c.what) == "text without its NUL") {
            EXPECT_GE(map, 0) << c.what;
            continue;
        }
        EXPECT_EQ(map, -1) << c.what;
        EXPECT_EQ(DsMap_CountLive(), liveBefore) << c.what;
    }

    // The file is left as it was saved; only the machine id differs, so the refusal comes from the
    // header comparison.
    SetMachine("fedcba9876543210fedcba9876543210\n");
    EXPECT_EQ(Load("good.dat"), -1) << "another machine id";
}

// Without a usable machine id the header still builds, from the fallback text, and round-trips.
TEST_F(SecureMap, EmptyOrMissingMachineId)
{
    // Here the id file exists but is empty, while further down neither file exists. Both lead to
    // the same header.
    SetMachine("");
    std::string saved = SaveA("empty-id.dat");
    EXPECT_EQ(saved.substr(0, 80), Header("NOT YET SUPPORTED"));
    EXPECT_GE(Load("empty-id.dat"), 0);

    OSServices_SetMachineIdFiles(dir.File("none-1").c_str(), dir.File("none-2").c_str());
    EXPECT_EQ(SaveA("no-id.dat").substr(0, 80), Header("NOT YET SUPPORTED"));
    // An empty id passed in directly gives the fallback too, so the header builder applies it
    // itself.
    EXPECT_EQ(Header(""), Header("NOT YET SUPPORTED"));
}

TEST_F(SecureMap, BufferFormsUseThePosition)
{
    // The file form serves as the reference: a second map with the same content must produce the
    // same 100 bytes in a buffer.
    std::string file = SaveA("file.dat");
    double map = CallReal("ds_map_create");
    RValue a = V_String("a");
    Call("ds_map_add", {V_Real(map), a, V_Real(1)});

    int32_t b = Buffer_New(0, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(b);
    // Moves the position to 6, so the save must append after the prefix instead of writing at the
    // start; the used size becomes 6 + 100 = 106.
    buffer->WriteText("prefix", 6);
    EXPECT_EQ(CallReal("ds_map_secure_save_buffer", {V_Real(map), V_Real(b)}), 0);
    ASSERT_EQ(buffer->m_usedSize, 6 + static_cast<int32_t>(file.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->m_data) + 6, file.size()), file) << "the file's text";

    buffer->m_position = 6;
    double loaded = CallReal("ds_map_secure_load_buffer", {V_Real(b)});
    ASSERT_GE(loaded, 0) << "read from the position, not from the start";
    EXPECT_EQ(CallReal("ds_map_find_value", {V_Real(loaded), a}), 1);
    // The load consumes everything from its start to the end of the used bytes, so the position
    // ends at 106.
    EXPECT_EQ(buffer->m_position, buffer->m_usedSize);

    buffer->m_position = 0;
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {V_Real(b)}), -1) << "the prefix is no header";
    // Position 96 of 106 leaves 10 bytes, too few for a header.
    buffer->m_position = buffer->m_usedSize - 10;
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {V_Real(b)}), -1) << "fewer than 80 bytes left";

    // Loading from an index with no buffer just gives -1, whereas saving to one raises an error.
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {V_Real(b + 1)}), -1);
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_secure_save_buffer", {V_Real(map), V_Real(7)}); }),
              "Illegal Buffer Index 7");
    // With this scope in place the raised error no longer hides the result, so the same call can
    // be checked for -1.
    CatchingScope catching;
    EXPECT_EQ(CallReal("ds_map_secure_save_buffer", {V_Real(map), V_Real(7)}), -1);
    RValue_Release(&a);
}
