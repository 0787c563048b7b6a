// Extension records in their stream form, written with the stream writer and read back; a wrong version
// leaves the default record and reports failure; the deep copies of each record class.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "data/stream.h"
#include "extension/extension.h"

namespace {

// A stream freed at the end of the test, written first and then read from its start.
struct Written {
    CStream s;
    Written() { Stream_Init(&s, 0); }
    ~Written() { Stream_Free(&s); }
    // Call it once, after the last write and before the first read. The position at that moment
    // becomes the size, so a read can't go past the bytes actually written.
    CStream* Rewound()
    {
        // The size must be taken before the position is reset; in the other order the stream would
        // come out empty.
        s.size = s.position;
        s.position = 0;
        return &s;
    }
};

// The order of the writes is the order in which LoadFromStream reads the fields, so a change to
// the record's layout has to be made here too.
void WriteFunction(CStream* s, int32_t version, const char* name, int32_t id, int32_t returnKind)
{
    Stream_WriteInteger(s, version);
    // With another version the record consists of its version number alone, and whatever is
    // written next follows directly after it.
    if (version != EXTENSION_STREAM_VERSION)
        return;
    Stream_WriteString(s, name);
    // The external name differs from the name ("ping" gives "ext_ping"), so a load that swapped
    // the two fields would fail the test.
    Stream_WriteString(s, (std::string("ext_") + name).c_str());
    Stream_WriteInteger(s, 11);  // kind
    Stream_WriteInteger(s, id);
    Stream_WriteInteger(s, 3);   // argument count
    // All the kinds are written although the argument count says 3. They alternate from 1: index 0
    // holds 1 and index 15 holds 2, the two the test looks at.
    for (int32_t i = 0; i < EXTENSION_ARGUMENT_KINDS; i++)
        Stream_WriteInteger(s, i % 2 + 1);
    Stream_WriteInteger(s, returnKind);
}

void WriteConstant(CStream* s, int32_t version, const char* name, const char* value)
{
    // The name and value may be null when the version is a wrong one, because the early return
    // comes before they are used.
    Stream_WriteInteger(s, version);
    if (version != EXTENSION_STREAM_VERSION)
        return;
    Stream_WriteString(s, name);
    Stream_WriteString(s, value);
}

std::string RecordText(const char* text)
{
    // Building a std::string from a null pointer is undefined, so null gets a text of its own,
    // which also keeps it apart from an empty string.
    return text ? text : "<none>";
}

} // namespace

TEST(ExtensionStream, FunctionsKeepReturnKindsOneAndTwoOnly)
{
    // Pairs of the return kind in the stream and the one expected after loading: 0, 7 and -1 all
    // come back as 2.
    const struct {
        int32_t written, read;
    } kinds[] = {{1, 1}, {2, 2}, {0, 2}, {7, 2}, {-1, 2}};
    for (const auto& k : kinds) {
        Written w;
        WriteFunction(&w.s, EXTENSION_STREAM_VERSION, "ping", 500001, k.written);
        CExtensionFunction f{};
        ASSERT_TRUE(f.LoadFromStream(w.Rewound()));
        EXPECT_EQ(RecordText(f.name), "ping");
        EXPECT_EQ(RecordText(f.externalName), "ext_ping");
        EXPECT_EQ(f.kind, 11);
        EXPECT_EQ(f.id, 500001);
        EXPECT_EQ(f.argCount, 3);
        EXPECT_EQ(f.argKinds[0], 1);
        EXPECT_EQ(f.argKinds[15], 2);
        EXPECT_EQ(f.returnKind, k.read) << k.written;
        MemoryManager::Free(f.name);
        MemoryManager::Free(f.externalName);
    }
}

TEST(ExtensionStream, AWrongVersionLeavesTheDefaultRecord)
{
    // None of these may equal EXTENSION_STREAM_VERSION, or the writers would go on to write a full
    // record and the load would succeed.
    for (int32_t version : {699, 0, 701}) {
        Written w;
        WriteFunction(&w.s, version, "ping", 1, 1);
        CExtensionFunction f{};
        // A value set beforehand shows that the failed load resets the record: id must go from 42
        // to 0, not stay as it was.
        f.id = 42;
        EXPECT_FALSE(f.LoadFromStream(w.Rewound())) << version;
        EXPECT_EQ(f.name, nullptr);
        EXPECT_EQ(f.id, 0);
        EXPECT_EQ(f.argCount, -1) << "the default record";
        EXPECT_EQ(f.returnKind, 2);

        Written c;
        WriteConstant(&c.s, version, "k", "v");
        CExtensionConstant constant{};
        EXPECT_FALSE(constant.LoadFromStream(c.Rewound()));
        EXPECT_EQ(constant.name, nullptr);

        Written file;
        Stream_WriteInteger(&file.s, version);
        // Here a name does follow the wrong version, so a null fileName shows that the load
        // stopped at the version.
        Stream_WriteString(&file.s, "lib.so");
        CExtensionFile record{};
        EXPECT_FALSE(record.LoadFromStream(file.Rewound()));
        EXPECT_EQ(record.fileName, nullptr);
        EXPECT_EQ(record.functionCount, 0);
        record.Clear();
    }
}

// A file with its functions and constants; a constant of another version keeps its default record and
// the next one is still read; a count past the bytes is refused.
TEST(ExtensionStream, FilesCarryTheirFunctionsAndConstants)
{
    Written w;
    Stream_WriteInteger(&w.s, EXTENSION_STREAM_VERSION);
    Stream_WriteString(&w.s, "libpresence.so");
    Stream_WriteInteger(&w.s, 1);
    Stream_WriteString(&w.s, "presence_init");
    Stream_WriteString(&w.s, "presence_end");
    Stream_WriteInteger(&w.s, 2);
    WriteFunction(&w.s, EXTENSION_STREAM_VERSION, "first", 500000, 1);
    WriteFunction(&w.s, EXTENSION_STREAM_VERSION, "second", 500001, 2);
    Stream_WriteInteger(&w.s, 3);
    WriteConstant(&w.s, EXTENSION_STREAM_VERSION, "ONE", "1");
    // Only the number 5 reaches the stream for this one, so "THREE" is found only if the reader
    // takes nothing more for the refused constant.
    WriteConstant(&w.s, 5, nullptr, nullptr);
    WriteConstant(&w.s, EXTENSION_STREAM_VERSION, "THREE", "3");
    CExtensionFile file{};
    ASSERT_TRUE(file.LoadFromStream(w.Rewound()));
    EXPECT_EQ(RecordText(file.fileName), "libpresence.so");
    EXPECT_EQ(file.kind, 1);
    EXPECT_EQ(RecordText(file.initName), "presence_init");
    EXPECT_EQ(RecordText(file.finalName), "presence_end");
    ASSERT_EQ(file.functionCount, 2);
    EXPECT_EQ(RecordText(file.functions[1].name), "second");
    EXPECT_EQ(file.functions[1].id, 500001);
    ASSERT_EQ(file.constantCount, 3);
    EXPECT_EQ(RecordText(file.constants[0].value), "1");
    EXPECT_EQ(file.constants[1].name, nullptr);
    EXPECT_EQ(RecordText(file.constants[2].name), "THREE");

    // Deep copies: changing the source afterwards leaves the copy as it was.
    CExtensionFile copy{};
    copy.Assign(&file);
    CExtensionPackage source{}, package{};
    source.SetFileCount(1);
    source.files[0].Assign(&file);
    // Four bytes hold "pkg" and its terminator. The name comes from the memory manager because it
    // is given back with MemoryManager::Free below.
    source.name = static_cast<char*>(MemoryManager::Alloc(4, __FILE__, __LINE__, false));
    std::memcpy(source.name, "pkg", 4);
    package.Assign(&source);
    // Both sources are cleared before the copies are looked at, so a copy that merely shared their
    // strings or arrays would not pass as a deep one.
    file.Clear();
    source.files[0].Clear();
    EXPECT_EQ(RecordText(copy.fileName), "libpresence.so");
    ASSERT_EQ(copy.functionCount, 2);
    EXPECT_EQ(RecordText(copy.functions[0].externalName), "ext_first");
    EXPECT_EQ(RecordText(copy.constants[2].value), "3");
    EXPECT_EQ(RecordText(package.name), "pkg");
    ASSERT_EQ(package.fileCount, 1);
    EXPECT_EQ(RecordText(package.files[0].functions[1].name), "second");
    copy.Clear();
    // The name is freed separately from the files, once for the source and once for the copy, as
    // each package has its own.
    for (CExtensionPackage* p : {&source, &package}) {
        MemoryManager::Free(p->name);
        p->SetFileCount(0);
    }

    Written huge;
    Stream_WriteInteger(&huge.s, EXTENSION_STREAM_VERSION);
    Stream_WriteString(&huge.s, "x");
    Stream_WriteInteger(&huge.s, 0);
    Stream_WriteString(&huge.s, "x");
    Stream_WriteString(&huge.s, "x");
    // A count of 134,217,727 functions with no bytes behind it: the load must fail and leave
    // functionCount at 0.
    Stream_WriteInteger(&huge.s, 0x7FFFFFF);
    CExtensionFile refused{};
    EXPECT_FALSE(refused.LoadFromStream(huge.Rewound()));
    EXPECT_EQ(refused.functionCount, 0);
    refused.Clear();
}
