// Digest and Base64 builtins called by name: text forms, file lookup order, large files, missing files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/rvalue.h"
#include "core/string_record.h"
#include "net/net_setup.h"
#include "os/load_save.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// Calls the digest and Base64 builtins by name and compares the text they return with known
// results. SetUp registers the builtins, then points the global save and bundle prefixes at
// folders inside a temporary directory owned by the test. Write puts a file under either folder,
// and Text makes the call, checks that a string came back, copies it and releases the value.
// TearDown clears both prefixes, which are global and would otherwise still name this test's
// folders.
class HashBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices_RegisterFunctions();
        SavePrePend_Set((m_dir.Path() + "/save/").c_str());
        LoadSave_SetBundlePrefix((m_dir.Path() + "/bundle/").c_str());
        // An output file stream creates no folders, so both must exist before Write opens a file
        // in them.
        mkdir((m_dir.Path() + "/save").c_str(), 0755);
        mkdir((m_dir.Path() + "/bundle").c_str(), 0755);
    }
    void TearDown() override
    {
        LoadSave_SetBundlePrefix(nullptr);
        SavePrePend_Set(nullptr);
        Code_Function_Free();
    }
    void Write(const std::string& where, const std::string& bytes)
    {
        std::ofstream(m_dir.File(where), std::ios::binary) << bytes;
    }
    static RValue Call(const char* name, RValue arg)
    {
        return Builtin_Call(name, {arg});
    }
    static std::string Text(const char* name, RValue arg)
    {
        RValue result = Call(name, arg);
        EXPECT_EQ(RValue_Kind(&result), VALUE_STRING) << name;
        std::string text = V_Text(result);
        RValue_Release(&result);
        return text;
    }
    TempDir m_dir;
};

TEST_F(HashBuiltins, TextDigestsAndBase64)
{
    struct Case {
        const char* builtin;
        const char* input;
        const char* expected;
    } cases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_unicode", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 61 00 62 00 63 00
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        // U+1F600 as its low 16 bits, then the rest: 00 F6 01 00, not a surrogate pair
        {"md5_string_unicode", "\xF0\x9F\x98\x80", "3a027bf5e5541e10f98dc576cc42b991"},
        {"sha1_string_unicode", "\xF0\x9F\x98\x80", "c7caa935d2910f33488d8a17bd12be06d29cee1c"},
        {"base64_encode", "a", "YQ=="},
        {"base64_encode", "ab", "YWI="},
        {"base64_encode", "abc", "YWJj"},
        {"base64_encode", "", ""},
        {"base64_decode", "QUJD RA==", "ABC"},
        {"base64_decode", "AEE=", ""},
        {"base64_decode", "YWJj", "abc"},
    };
    // "QUJD RA==" is decoded up to the space: QUJD gives ABC, and the D that RA== would add does
    // not appear. "AEE=" decodes to the bytes 00 41, and the leading zero byte ends the text at
    // once.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + "(" + c.input + ")");
        EXPECT_EQ(Text(c.builtin, V_String(c.input)), c.expected);
    }
    // A number is turned into text first, so 5 is hashed as one character.
    EXPECT_EQ(Text("md5_string_utf8", V_Real(5)), "e4da3b7fbbce2345d7772b0674a318d5");
}

TEST_F(HashBuiltins, LongTextsUseTheHeap)
{
    std::string longText(8 * 1024 * 1024, 'x');
    std::string encoded = Text("base64_encode", V_String(longText.c_str()));
    // 8,388,608 bytes are 2,796,202 groups of three and 2 bytes more, so the result has 2,796,203
    // * 4 = 11,184,812 characters.
    ASSERT_EQ(encoded.size(), (longText.size() + 2) / 3 * 4);  // two bytes left over: one "="
    EXPECT_EQ(encoded.substr(encoded.size() - 4), "eHg=");
    EXPECT_EQ(Text("base64_decode", V_String(encoded.c_str())), longText);
    EXPECT_EQ(Text("md5_string_unicode", V_String(longText.c_str())).size(), 32u);
}

TEST_F(HashBuiltins, FilesFromTheSaveAreaFirst)
{
    Write("save/both.txt", "save");
    Write("bundle/both.txt", "bundle");
    Write("bundle/only.txt", "bundle");
    // The two copies differ in content, so the digest tells which one was read.
    EXPECT_EQ(Text("md5_file", V_String("both.txt")), "43781db5c40ecc39fd718685594f0956");
    EXPECT_EQ(Text("md5_file", V_String("only.txt")), "94377c156735b39dfa4ac607234cb87c");
    EXPECT_EQ(Text("sha1_file", V_String("only.txt")), "d59795de8a4d83834e525b589b2bb0c12e4542c1");
    EXPECT_EQ(Text("md5_file", V_String("missing.txt")), "");
    EXPECT_EQ(Text("sha1_file", V_String("missing.txt")), "");
}

TEST_F(HashBuiltins, LargeSaveFileIsStreamedWhole)
{
    std::string bytes(5 * 1024 * 1024, '\0');
    // The pattern repeats every 251 bytes, which does not divide a power-of-two block size, so
    // swapped blocks would change the digest too.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>((i * 7) % 251);
    Write("save/big.bin", bytes);
    EXPECT_EQ(Text("md5_file", V_String("big.bin")), "68953f9d6e87a778354f95be476850ca");
}

} // namespace
