// The ini file: parsing texts into sections and keys, lookups, writes and their refusals, and the
// text written back to the save area under a scratch HOME.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "data/ini_file.h"
#include "os/load_save.h"
#include "support/scratch_home.h"
#include "support/temp_dir.h"

namespace {

IniFile* Parsed(const std::string& text)
{
    IniFile* ini = IniFile_New();
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The caller
    // owns the ini and ends it with IniFile_Delete.
    EXPECT_TRUE(ini->OpenFromString(text.data(), int64_t(text.size())));
    return ini;
}

std::string Find(const IniFile* ini, const char* section, const char* key)
{
    const char* value = ini->ReadString(section, key, nullptr);
    return value ? value : "<none>";
}

std::string Serialised(IniFile* ini)
{
    // Serialise hands over a buffer from the memory manager, so it is copied and freed here. On a
    // changed ini opened by file name the call also writes that file.
    char* text = ini->Serialise();
    std::string out = text;
    MemoryManager::Free(text);
    return out;
}

int CountKeys(const IniFile* ini)
{
    int n = 0;
    // Walks the lists themselves and not a lookup, so records hidden behind a newer one of the
    // same name are counted as well.
    for (const IniSection* s = ini->m_sections; s; s = s->next)
        for (const IniKey* k = s->keys; k; k = k->next)
            n++;
    return n;
}

// A scratch HOME holding the save area.
struct IniSaveArea : testing::Test {
    // Declared before `home`, so the directory is destroyed after it: members go in reverse order.
    TempDir dir;
    ScratchHome home;

    void SetUp() override
    {
        // A fatal failure inside a helper ends just the helper. This wrapper ends SetUp too, so
        // that a test does not run against the real home directory.
        ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "inis"));
    }
    void TearDown() override
    {
        home.Close();
    }
    static std::string SavedPath(const char* name) { return SaveArea_PathOf(name); }
    std::vector<std::string> SaveAreaFiles()
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(GetSavePrePend())) {
            // Subdirectories are listed like files, which the test with a directory in the file's
            // place relies on. Names starting with a dot are left out, among them "." and "..".
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    static void Put(const char* name, const std::string& bytes) { SaveArea_Put(name, bytes); }
};

} // namespace

TEST(IniFile, ParsingTable)
{
    // Several rows follow from two habits of the parser. A key name runs to the next "=" even
    // across line ends, so "no equals\nk=1" gives the key "no equals\nk". New records go to the
    // front of their list, so of two equal sections or keys the later is found and hides the
    // earlier one completely.
    const struct Case {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"key after a comment", "a=1\n[s]\nk = v ;c\n", "s", "k", "v"},
        {"keys before the first header are ignored", "a=1\n[s]\nk = v ;c\n", "s", "a", "<none>"},
        {"double quotes keep the space, drop the words", "[s]\nk=\"a b\" more words\n", "s", "k", "a b"},
        {"single quotes are dropped", "[s]\nk='x'\n", "s", "k", "x"},
        {"unquoted value loses the blanks around it", "[s]\nk = \t x y \t\r\n", "s", "k", "x y"},
        {"a key ending its line is dropped", "[s]\nk=\nm=2\n", "s", "k", "<none>"},
        {"the next key stays", "[s]\nk=\nm=2\n", "s", "m", "2"},
        {"a line without = joins the next key", "[s]\nno equals\nk=1\n", "s", "no equals\nk", "1"},
        {"so the key alone is not there", "[s]\nno equals\nk=1\n", "s", "k", "<none>"},
        {"the later of two sections is found", "[s]\nx=1\nonly=1\n[s]\nx=2\n", "s", "x", "2"},
        {"a key only the earlier one has is not", "[s]\nx=1\nonly=1\n[s]\nx=2\n", "s", "only", "<none>"},
        {"a text ending inside a header keeps what came before", "[s]\nk=1\n[broken", "s", "k", "1"},
        {"the byte-order mark is skipped", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},
        {"= as the last byte keeps an empty value", "[s]\nk=", "s", "k", ""},
        {"the later of two equal keys wins", "[s]\nk=1\nk=2\n", "s", "k", "2"},
        {"a header name is not trimmed", "[ s ]\nk=1\n", " s ", "k", "1"},
        {"a comment after = on the line", "[s]\nk= ;c\nm=2\n", "s", "k", "<none>"},
        {"names are compared exactly", "[S]\nk=1\n", "s", "k", "<none>"},
        {"= inside the value", "[s]\na=b=c\n", "s", "a", "b=c"},
        {"an unclosed quote runs to the line end", "[s]\nk=\"abc\nm=1\n", "s", "k", "abc"},
        {"CR LF line ends", "[s]\r\nk=v\r\nm=w\r\n", "s", "m", "w"},
    };
    for (const Case& c : cases) {
        IniFile* ini = Parsed(c.text);
        EXPECT_EQ(Find(ini, c.section, c.key), c.want) << c.what;
        IniFile_Delete(ini);
    }
}

TEST(IniFile, ReadIntAndReadReal)
{
    IniFile* ini = Parsed("[s]\nn=12abc\nw=abc\nm= -7\nr=2.5x\n");
    // The number is read as far as it goes, so "12abc" gives 12 and "abc" gives 0. The default 99
    // comes back just when the key is missing.
    EXPECT_EQ(ini->ReadInt("s", "n", 99), 12);
    EXPECT_EQ(ini->ReadInt("s", "w", 99), 0);
    EXPECT_EQ(ini->ReadInt("s", "m", 99), -7);
    EXPECT_EQ(ini->ReadInt("s", "missing", 99), 99);
    // 2.5 and 1.0 are exact in a float, so they can be compared with plain equality.
    EXPECT_EQ(ini->ReadReal("s", "r", 1.0f), 2.5f);
    EXPECT_EQ(ini->ReadReal("t", "r", 1.0f), 1.0f);
    IniFile_Delete(ini);
}

TEST(IniFile, EmptyTextsAndTextsWithoutHeaders)
{
    // None of these has a complete header: the fourth does not close its bracket, and in the last
    // the header is inside a comment. Parsing still succeeds, and the keys are dropped because no
    // section is there to hold them.
    for (const char* text : {"", "\n\n   \n", "k=1\nm=2\n", "[unclosed\nk=1", "; [s]\nk=1"}) {
        IniFile* ini = Parsed(text);
        EXPECT_EQ(ini->m_sections, nullptr) << text;
        EXPECT_EQ(Serialised(ini), "") << text;
        IniFile_Delete(ini);
    }
    IniFile* ini = IniFile_New();
    // A null text is refused, unlike the empty one above, which opens as an ini without sections.
    // A null section name finds nothing, and deleting a null ini does nothing.
    EXPECT_FALSE(ini->OpenFromString(nullptr));
    EXPECT_EQ(ini->FindKey(nullptr, "k"), nullptr);
    IniFile_Delete(ini);
    IniFile_Delete(nullptr);
}

TEST(IniFile, SerialiseWritesEveryKeyQuotedInListOrder)
{
    IniFile* ini = Parsed("[A]\na1=1\na2 = two words ;c\n[B]\nk=v\n");
    // The lists hold the newest record first, so the text comes out reversed: B before A, and a2
    // before a1. Comments are not kept.
    EXPECT_EQ(Serialised(ini), "[B]\r\nk=\"v\"\r\n[A]\r\na2=\"two words\"\r\na1=\"1\"\r\n");
    IniFile_Delete(ini);
}

TEST(IniFile, WritesThatWouldReadBackAsOtherKeysAreRefused)
{
    IniFile* ini = Parsed("[s]\nk=1\n");
    // Each entry would change meaning on the way through the file. A section "a]b" would close its
    // header after "a", a key "a=b" would read back as key "a", "[k" would look like a header, and
    // a line break would end the value early.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"a]b", "k", "v"}, {"s", "a=b", "v"}, {"s", "[k", "v"},
        // a key's leading blank or comment mark is skipped when read, its trailing ones cut
        {"s", " k", "v"}, {"s", "\tk", "v"}, {"s", "#k", "v"}, {"s", ";k", "v"}, {"s", "k ", "v"}, {"s", "k\t", "v"},
        {"s", "k#", "v"}, {"s", "k;", "v"}, {"s", "k\n", "v"}, {"s", "k", "a\rb"}, {"s", "k", "a\nb"},
        // both quotes with what a bare value would lose: a leading quote or blank, a comment, a trailing blank
        {"s", "k", "\"it's\""}, {"s", "k", "'a\"b"}, {"s", "k", " a'b\""}, {"s", "k", "a'b\";c"},
        {"s", "k", "a'b\"#"}, {"s", "k", "a'b\"\t"},
        {nullptr, "k", "v"}, {"s", nullptr, "v"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(ini->WriteString(r.section, r.key, r.value)) << (r.key ? r.key : "(null)");
        // A refused write must not mark the ini as changed, or the next Serialise would rewrite
        // the file for nothing.
        EXPECT_FALSE(ini->m_dirty);
    }
    EXPECT_EQ(Serialised(ini), "[s]\r\nk=\"1\"\r\n");
    // A value holding a quote is stored, and reads back whole.
    EXPECT_TRUE(ini->WriteString("s", "q", "ab\"cd"));
    // A bracket is refused just at the start of a key, where it would open a header; later in the
    // name it is ordinary text. An empty key name is accepted too.
    EXPECT_TRUE(ini->WriteString("s", "k[", "x"));
    EXPECT_TRUE(ini->WriteString("s", "a b;c", "y")); // blanks and marks inside a name stay
    EXPECT_TRUE(ini->WriteString("s", "", "e"));
    std::string text = Serialised(ini);
    IniFile_Delete(ini);
    // Parsing the written text again is the real check: each accepted name and value has to come
    // back exactly.
    ini = Parsed(text);
    EXPECT_EQ(Find(ini, "s", "q"), "ab\"cd");
    EXPECT_EQ(Find(ini, "s", "k"), "1");
    EXPECT_EQ(Find(ini, "s", "k["), "x");
    EXPECT_EQ(Find(ini, "s", "a b;c"), "y");
    EXPECT_EQ(Find(ini, "s", ""), "e");
    IniFile_Delete(ini);
}

TEST(IniFile, WrittenValuesReadBackAsTheyWere)
{
    // Each value and its written line; the text read back gives the value and is written the same again.
    const struct {
        // The quote is chosen by the value: double quotes unless it contains one, else single
        // quotes if it contains none of those, else no quotes at all. So it's becomes "it's" in
        // double quotes, say "hi" goes in single ones, and a text with both kinds is written bare,
        // which works when its ends and marks would survive that.
        const char* value;
        const char* line;
    } cases[] = {
        {"plain", "k=\"plain\""},
        {"", "k=\"\""},
        {" spaced ; # ", "k=\" spaced ; # \""},
        {"it's", "k=\"it's\""},
        {"say \"hi\"", "k='say \"hi\"'"},
        {"{\"a\":[1,\"b\"]}", "k='{\"a\":[1,\"b\"]}'"},
        {"\"", "k='\"'"},
        {"\"quoted\" ; # ", "k='\"quoted\" ; # '"},
        {"it's \"x\"", "k=it's \"x\""},
        {"a\"b'c", "k=a\"b'c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        IniFile* ini = Parsed("");
        ASSERT_TRUE(ini->WriteString("s", "k", c.value));
        const std::string text = Serialised(ini);
        EXPECT_EQ(text, std::string("[s]\r\n") + c.line + "\r\n");
        IniFile_Delete(ini);
        ini = Parsed(text);
        EXPECT_EQ(Find(ini, "s", "k"), c.value);
        // Marks the parsed ini as changed, as the first one was after its write, so that both
        // texts are made under the same condition.
        ini->m_dirty = true;
        EXPECT_EQ(Serialised(ini), text);
        IniFile_Delete(ini);
    }
}

TEST(IniFile, DeletionsAndWritesOnTheLists)
{
    IniFile* ini = Parsed("[s]\nk=1\nk=2\n[t]\nx=1\n");
    // The list holds k=2 in front of k=1. Deleting takes out the first match alone, so the older
    // value shows again.
    EXPECT_TRUE(ini->DeleteKey("s", "k")); // the newer one goes
    EXPECT_EQ(Find(ini, "s", "k"), "1");
    EXPECT_TRUE(ini->m_dirty);
    EXPECT_FALSE(ini->DeleteKey("s", "none"));
    EXPECT_TRUE(ini->DeleteSection("t"));
    EXPECT_FALSE(ini->DeleteSection("t"));
    // A null value is stored as an empty text. The section n does not exist yet; it is made and
    // goes to the front, which is why it leads the written text.
    EXPECT_TRUE(ini->WriteString("n", "a", nullptr));
    // The remaining k gets its new value in place, so a single k line is written.
    EXPECT_TRUE(ini->WriteString("s", "k", "3"));
    EXPECT_EQ(Serialised(ini), "[n]\r\na=\"\"\r\n[s]\r\nk=\"3\"\r\n");
    IniFile_Delete(ini);
}

TEST(IniFile, ManyKeysAreAllKept)
{
    std::string text = "[S]\n";
    const int n = 5000;
    for (int i = 0; i < n; ++i)
        text += "k" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    IniFile* ini = Parsed(text);
    ASSERT_EQ(CountKeys(ini), n);
    // The newest key is first in the list, so the expected number starts at 4999 and counts down
    // to 0.
    int i = n - 1;
    for (const IniKey* k = ini->m_sections->keys; k; k = k->next, --i) {
        ASSERT_EQ(k->name, "k" + std::to_string(i));
        ASSERT_EQ(k->value, std::to_string(i * 7));
    }
    IniFile_Delete(ini);
}

// Lookups go through an index of the newest record of each name: it must answer as the lists do while
// keys and sections are written and deleted after it was built.
TEST(IniFile, LookupsAfterWritesAndDeletionsFindTheNewest)
{
    // The first S section is made large, so that the lookups below run against an index of many
    // names.
    std::string text = "[S]\n";
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // This leaves two S and two T sections. The older S holds k0 to k19999 and a second k7, the
    // newer S has just `late`, and x is 1 in the older T and 2 in the newer.
    text += "k7=again\n[T]\nx=1\n[S]\nlate=1\n[T]\nx=2\n";
    IniFile* ini = Parsed(text);
    EXPECT_EQ(Find(ini, "S", "late"), "1") << "the newest section of a name";
    // Lookup does not fall back to an older section of the name: k1 exists in the first S, but the
    // newer S hides it.
    EXPECT_EQ(Find(ini, "S", "k1"), "<none>");
    EXPECT_EQ(Find(ini, "T", "x"), "2");
    // Removes the newer S alone. The index must now lead to the older section, with its keys found
    // again.
    ASSERT_TRUE(ini->DeleteSection("S"));
    // Steps of 997 sample 21 keys from k0 to k19940, which covers the whole range without 20000
    // lookups.
    for (int i = 0; i < n; i += 997)
        EXPECT_EQ(Find(ini, "S", ("k" + std::to_string(i)).c_str()), i == 7 ? "again" : std::to_string(i)) << i;
    EXPECT_EQ(Find(ini, "S", "k7"), "again");
    ASSERT_TRUE(ini->DeleteKey("S", "k7"));
    EXPECT_EQ(Find(ini, "S", "k7"), "7") << "the older key of the name comes to light";
    // These keys are added after lookups have been made, so the index has to take them in. new0,
    // new99 and the old k19999 show that neither early, late nor former records get lost.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(ini->WriteString("S", ("new" + std::to_string(i)).c_str(), "w"));
    EXPECT_EQ(Find(ini, "S", "new0"), "w");
    EXPECT_EQ(Find(ini, "S", "new99"), "w");
    EXPECT_EQ(Find(ini, "S", "k19999"), "19999");
    ASSERT_TRUE(ini->WriteString("U", "u", "1"));
    EXPECT_EQ(Find(ini, "U", "u"), "1");
    // The first deletion uncovers the older T with x=1, and the second leaves no T at all, so an
    // index still pointing at a deleted section would show here.
    ASSERT_TRUE(ini->DeleteSection("T"));
    EXPECT_EQ(Find(ini, "T", "x"), "1");
    ASSERT_TRUE(ini->DeleteSection("T"));
    EXPECT_EQ(Find(ini, "T", "x"), "<none>");
    IniFile_Delete(ini);
}

TEST_F(IniSaveArea, OpenReadsTheSaveAreaThenTheBundle)
{
    TempDir bundle;
    // The prefix is put straight before the file name, hence the slash at its end. It is global
    // and names a temporary directory, so it is cleared at the end of the test.
    LoadSave_SetBundlePrefix((bundle.Path() + "/").c_str());
    std::ofstream(bundle.File("b.ini")) << "[s]\nk=bundle\n";
    std::ofstream(bundle.File("both.ini")) << "[s]\nk=bundle\n";
    Put("both.ini", "[s]\nk=save\n");
    IniFile* ini = IniFile_New();
    EXPECT_TRUE(ini->Open("b.ini", false));
    EXPECT_EQ(Find(ini, "s", "k"), "bundle");
    // The same object is opened again, and the new file's sections replace the old ones. both.ini
    // exists in both places, and the save area's copy wins.
    EXPECT_TRUE(ini->Open("both.ini", true));
    EXPECT_EQ(Find(ini, "s", "k"), "save");
    // A missing file gives false and also empties the ini, so nothing of both.ini can be read
    // afterwards.
    EXPECT_FALSE(ini->Open("missing.ini", false));
    EXPECT_EQ(ini->m_sections, nullptr);
    IniFile_Delete(ini);
    LoadSave_SetBundlePrefix(nullptr);
}

TEST_F(IniSaveArea, AChangedFileIsWrittenReversedAndAnUnchangedOneNotAtAll)
{
    Put("save.ini", "[A]\nx=1\n[B]\ny=2\n");
    IniFile* ini = IniFile_New();
    ASSERT_TRUE(ini->Open("save.ini", false));
    // Unchanged: nothing is written, so a changed file on disk stays.
    Put("save.ini", "other");
    // Serialise is called here for its effect on the file; the returned text is not needed but
    // still has to be freed.
    MemoryManager::Free(ini->Serialise());
    EXPECT_EQ(ReadWholeFile(SavedPath("save.ini")), "other");
    ASSERT_TRUE(ini->WriteString("A", "x", "5"));
    MemoryManager::Free(ini->Serialise());
    // A successful write clears the mark, so a further Serialise would leave the file alone.
    EXPECT_FALSE(ini->m_dirty);
    // The pending change replaces the whole file, "other" included. x changes in place, and B
    // comes before A because the later section is first in the list.
    EXPECT_EQ(ReadWholeFile(SavedPath("save.ini")), "[B]\r\ny=\"2\"\r\n[A]\r\nx=\"5\"\r\n");
    IniFile_Delete(ini);

    // Opened from a string: changed, yet no file behind it.
    ini = Parsed("[A]\nx=1\n");
    // The change marks the ini, but an ini opened from a string has no file name, so Serialise has
    // nowhere to write. The listing below would show a stray file.
    ASSERT_TRUE(ini->WriteString("A", "x", "2"));
    MemoryManager::Free(ini->Serialise());
    IniFile_Delete(ini);
    EXPECT_EQ(SaveAreaFiles(), std::vector<std::string>{"save.ini"});
}

TEST_F(IniSaveArea, SystemCommandFlushWritesAtOnceAndStoresNothing)
{
    IniFile* ini = IniFile_New();
    // The file does not exist, so the result of Open is not checked; the name is still remembered
    // as the place to write to.
    ini->Open("flush.ini", false);
    ASSERT_TRUE(ini->WriteString("s", "k", "v"));
    // This section and key are a command and not data: the call writes the pending changes at once
    // and returns true without making a section.
    EXPECT_TRUE(ini->WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ReadWholeFile(SavedPath("flush.ini")), "[s]\r\nk=\"v\"\r\n");
    EXPECT_FALSE(ini->m_dirty);
    EXPECT_EQ(ini->FindSection("SYSTEM_COMMAND"), nullptr);
    // Other keys under the command section are accepted and dropped as well, so callers see
    // success although nothing is stored.
    EXPECT_TRUE(ini->WriteString("SYSTEM_COMMAND", "OTHER", "x"));
    EXPECT_EQ(ini->FindSection("SYSTEM_COMMAND"), nullptr);
    IniFile_Delete(ini);
}

TEST_F(IniSaveArea, AFailedWriteIsLoggedAndKeptChangedUntilAWriteSucceeds)
{
    IniFile* ini = IniFile_New();
    ini->Open("blocked.ini", false);
    ASSERT_TRUE(ini->WriteString("s", "k", "v"));
    // A directory where the file should go: the new file cannot replace it.
    std::string path = SavedPath("blocked.ini");
    // With a directory of that name in place, a finished file cannot be renamed over it, and the
    // system reports "Is a directory".
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    testing::internal::CaptureStdout();
    MemoryManager::Free(ini->Serialise());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Could not write " + path + ": Is a directory\nERROR!!! :: Failed to write file: blocked.ini\n");
    // The change stays pending after the failure, so a later Serialise tries the write again and
    // the value is not lost.
    EXPECT_TRUE(ini->m_dirty);
    EXPECT_EQ(SaveAreaFiles(), std::vector<std::string>{"blocked.ini"}); // no temporary left
    // rmdir removes just an empty directory, so its success also shows that nothing was written
    // inside. The way is then free for the second attempt.
    ASSERT_EQ(rmdir(path.c_str()), 0);
    testing::internal::CaptureStdout();
    MemoryManager::Free(ini->Serialise());
    // The second attempt must log nothing, clear the mark and leave the complete file in place.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ini->m_dirty);
    EXPECT_EQ(ReadWholeFile(path), "[s]\r\nk=\"v\"\r\n");
    IniFile_Delete(ini);
}
