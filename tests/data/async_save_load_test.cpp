// Asynchronous buffer saves and loads through their builtins: files in the save area and the bundle,
// groups and their misuse, requests on the shared request list, and event 72 performed by its pass on an
// instance that copies its map.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "data/async_save_load.h"
#include "data/buffer.h"
#include "data/data_setup.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"
#include "instance/event_lists.h"
#include "instance/object_table.h"
#include "data/async_post.h"
#include "net/net_setup.h"
#include "runner/async_pass.h"
#include "os/load_save.h"
#include "support/scratch_home.h"
#include "script/builtin_table.h"
#include "support/room_fixture.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

using dstest::MapReal;

// What an other-72 handler saw in async_load.
struct Seen {
    // Each value is kept as the double read from the map. The tests expect status 1 for a request
    // that succeeded and 0 for one that failed, and error 0 in both cases. A status and error of
    // -1 mark an event of another kind of request.
    double id, status, error;
    bool operator==(const Seen& o) const { return id == o.id && status == o.status && error == o.error; }
};

// gtest prints values through this operator when a comparison fails; without it a differing Seen
// would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.id << ", " << s.status << ", " << s.error << "}";
}

// A test queues work through the builtins, runs Pass, and compares what the room's one instance
// recorded in seen. Files that the builtins write land under the scratch home, and bundle stands
// for the read-only files shipped with the game.
class AsyncSaveLoadTest : public RoomFixture {
protected:
    TempDir dir;
    TempDir bundle;
    ScratchHome home;
    // Entries are appended as the handlers run, so comparing the whole vector checks the order of
    // the events as well as their values. Each test starts with it empty because gtest builds a
    // new fixture object per test.
    std::vector<Seen> seen;

    void SetUp() override
    {
        RoomFixture::SetUp();
        // Buffers, groups and queued requests belong to the process, not to the fixture, so
        // whatever an earlier test left is dropped first. Tests that count the waiting requests
        // depend on this.
        Buffer_FreeAll();
        AsyncSaveLoad_FreeAll();
        AsyncQueue_FreeAll();
        // A fatal failure inside Open only returns from Open; the macro makes SetUp stop too
        // instead of going on without a save area.
        ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "asyncs", bundle.Path()));
        int32_t object = Object_Add("obj_listener");
        // The 0 and the 1 are body numbers: they tie each event to the function handed to SetBody
        // under the same number below. A test can therefore swap one handler by calling SetBody
        // again.
        AddEvent(object, EVENT_OTHER, ASYNC_EVENT_SAVE_LOAD, 0, {object});
        AddEvent(object, EVENT_OTHER, ASYNC_EVENT_SYSTEM, 1, {object});
        Object_BuildEventLists();
        SetBody(0, [this](CInstance*, CInstance*) {
            // The numbers are copied out while the event runs, so a test can compare them after
            // the pass without needing the map.
            seen.push_back({MapReal(g_AsyncLoadMap, "id"), MapReal(g_AsyncLoadMap, "status"), MapReal(g_AsyncLoadMap, "error")});
        });
        // Other requests' events, seen as {id, -1, -1}.
        SetBody(1, [this](CInstance*, CInstance*) { seen.push_back({MapReal(g_AsyncLoadMap, "id"), -1, -1}); });
        Add(object);
    }
    void TearDown() override
    {
        // Requests go before buffers because a pending load still counts as a user of its buffer.
        // This matters in practice: the misuse test ends with a load queued, and the mixed-place
        // test ends with a group open. The base fixture is torn down last, the reverse of SetUp.
        AsyncSaveLoad_FreeAll();
        AsyncQueue_FreeAll();
        Buffer_FreeAll();
        Object_FreeEventLists();
        home.Close();
        RoomFixture::TearDown();
    }

    // The result belongs to the caller, which has to release it.
    static RValue Call(const char* name, std::initializer_list<RValue> args)
    {
        return dstest::CallIn(name, Buffer_RegisterFunctions, args);
    }
    static double Real(const char* name, std::initializer_list<RValue> args)
    {
        RValue result = Call(name, args);
        // A result that is not a real number becomes -12345, which no test expects, so the
        // comparison fails instead of reading the wrong member. The number is taken before the
        // release.
        double x = RValue_Kind(&result) == VALUE_REAL ? result.real : -12345.0;
        RValue_Release(&result);
        return x;
    }
    static std::string Message(const char* name, std::initializer_list<RValue> args)
    {
        return Raised([&] {
            RValue result = Call(name, args);
            RValue_Release(&result);
        });
    }
    // A buffer of the kind holding the bytes, used all through.
    static double Holding(const std::string& bytes, int32_t type = BUFFER_GROW, int32_t size = 0)
    {
        // A size of 0 means exactly as large as the bytes. An explicit size makes a buffer with
        // unused room: ten bytes with size 64 leave 54 unused. Empty contents are given size 1 by
        // the load tests, so that there is one byte to look at.
        int32_t id = Buffer_New(size ? size : int32_t(bytes.size()), type, 1);
        Buffer_WriteArrayAt(id, bytes.data(), int32_t(bytes.size()));
        return id;
    }
    static double SaveAsync(double buffer, const char* name, double offset, double size)
    {
        // Outside a group this gives the request's id; inside one it gives -1, since the group
        // gets a single id when it ends. A negative size means everything from the offset on.
        return Real("buffer_save_async", {V_Real(buffer), V_String(name), V_Real(offset), V_Real(size)});
    }
    static double LoadAsync(double buffer, const char* name, double offset, double size)
    {
        return Real("buffer_load_async", {V_Real(buffer), V_String(name), V_Real(offset), V_Real(size)});
    }
    // The step's request pass: it does the requests' files and performs their events.
    static void Pass() { Async_ProcessRequests(); }
    // The contexts waiting on the request list.
    static int32_t Waiting()
    {
        // The request list is shared, so its mutex is held for the whole walk.
        HttpMutexGuard lock;
        int32_t n = 0;
        for (HTTP_REQ_CONTEXT* c = g_HttpRequestList; c; c = c->next)
            n++;
        return n;
    }
    // Names here are relative to the save area itself, while the builtins put a folder in front. A
    // file saved as "a.sav" outside a group is therefore looked up as "default/a.sav".
    static std::string SavedPath(const char* name) { return SaveArea_PathOf(name); }
    std::string Saved(const char* name) { return ReadWholeFile(SavedPath(name)); }
    bool Exists(const char* name) { return LoadSave_SaveFileExists(name); }
    static void Put(const char* name, const std::string& bytes) { SaveArea_Put(name, bytes); }
    void Bundle(const char* name, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the next call looks for them.
        std::ofstream(bundle.File(name), std::ios::binary) << bytes;
    }
    static std::string Bytes(double id)
    {
        IBuffer* b = Buffer_Get(int32_t(id));
        // The whole size is copied, not just the used part, so untouched bytes of a partly filled
        // buffer show up in the comparison.
        return b ? std::string(reinterpret_cast<const char*>(b->m_data), size_t(b->m_size)) : "<none>";
    }
};

} // namespace

TEST_F(AsyncSaveLoadTest, ASaveOutsideAGroupLandsInDefaultAtTheNextPassWithTheBytesOfTheCall)
{
    // The save copies its bytes when it is called and writes them in the pass. Changing the buffer
    // in between must not reach the file, and a second pass must not repeat the event.
    double b = Holding("hello");
    double id = SaveAsync(b, "a.sav", 0, 5);
    ASSERT_GE(id, 0);
    Buffer_Get(int32_t(b))->m_data[0] = 'X'; // after the call: not in the file
    EXPECT_FALSE(Exists("default/a.sav"));
    Pass();
    EXPECT_EQ(Saved("default/a.sav"), "hello");
    EXPECT_EQ(seen, (std::vector<Seen>{{id, 1, 0}}));
    Pass();
    EXPECT_EQ(seen.size(), 1u); // done once
}

TEST_F(AsyncSaveLoadTest, RequestsShareTheListAndItsIdsWithEveryOtherContext)
{
    double b = Holding("abc");
    // The counter is read beforehand so that the map can carry the id its own post is about to
    // get. The four requests then take first to first + 3 without a gap, whichever kind they are.
    int32_t first = g_HttpNextId;
    EXPECT_EQ(Async_PostEventWithMap(CreateDsMap(1, "id", double(first), nullptr), ASYNC_EVENT_SYSTEM), first);
    double save = SaveAsync(b, "s.bin", 0, 3);
    // No such file exists, yet the load still gets an id; the failure is reported only by its
    // event, as status 0.
    double load = LoadAsync(b, "missing.bin", 0, -1);
    int32_t last = g_HttpNextId;
    EXPECT_EQ(Async_PostEventWithMap(CreateDsMap(1, "id", double(last), nullptr), ASYNC_EVENT_SYSTEM), last);
    EXPECT_EQ(save, first + 1);
    EXPECT_EQ(load, first + 2);
    EXPECT_EQ(last, first + 3);
    EXPECT_EQ(Waiting(), 4);
    Pass();
    // Answered in the order they were made, the requests' files done in the same pass.
    EXPECT_EQ(seen, (std::vector<Seen>{{double(first), -1, -1}, {save, 1, 0}, {load, 0, 0}, {double(last), -1, -1}}));
    EXPECT_EQ(Saved("default/s.bin"), "abc");
    EXPECT_EQ(Waiting(), 0);
}

TEST_F(AsyncSaveLoadTest, ARequestMadeByAHandlerIsDoneInTheSamePass)
{
    double b = Holding("abc");
    double inner = -1;
    // This replaces the recording handler of the system event, so only the inner save's event ends
    // up in seen. The save is appended while the pass is already working on the list and must
    // still be reached. Capturing locals by reference works because Pass runs within this scope.
    SetBody(1, [&](CInstance*, CInstance*) { inner = SaveAsync(b, "inner.bin", 0, 2); });
    Async_PostEventWithMap(CreateDsMap(1, "id", 0.0, nullptr), ASYNC_EVENT_SYSTEM);
    Pass();
    ASSERT_GE(inner, 0);
    EXPECT_EQ(seen, (std::vector<Seen>{{inner, 1, 0}}));
    EXPECT_EQ(Saved("default/inner.bin"), "ab");
}

TEST_F(AsyncSaveLoadTest, TheSavedRegionIsCutToTheUsedBytes)
{
    // Ten bytes are used out of 64, and the cuts below are made against the ten. Offset 7 with
    // size 100 leaves three bytes; offset -3 becomes 0 and keeps its size of 2; offset 500 becomes
    // 9, the last used byte, and its size of 4 shrinks to 1.
    double b = Holding("0123456789", BUFFER_GROW, 64);
    const struct {
        const char* name;
        double offset, size;
        const char* want;
    } cases[] = {
        {"negative.bin", 0, -5, "0123456789"},
        {"past.bin", 7, 100, "789"},
        {"below.bin", -3, 2, "01"},
        {"beyond.bin", 500, 4, "9"},
        {"middle.bin", 2, 3, "234"},
    };
    for (const auto& c : cases)
        ASSERT_GE(SaveAsync(b, c.name, c.offset, c.size), 0);
    Pass();
    for (const auto& c : cases)
        EXPECT_EQ(Saved((std::string("default/") + c.name).c_str()), c.want) << c.name;
}

TEST_F(AsyncSaveLoadTest, AGroupOfSavesIsOneRequestIntoItsFolder)
{
    double b = Holding("abc");
    // Between begin and end, saves are only collected: they give -1 and write nothing. The end
    // turns them into one request with one id and one event, and the group's name replaces
    // "default" as the folder.
    Real("buffer_async_group_begin", {V_String("slot1")});
    EXPECT_EQ(SaveAsync(b, "one.sav", 0, 3), -1);
    EXPECT_EQ(SaveAsync(b, "two.sav", 1, 2), -1);
    EXPECT_FALSE(Exists("slot1/one.sav"));
    double id = Real("buffer_async_group_end", {});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Waiting(), 1);
    Pass();
    EXPECT_EQ(Saved("slot1/one.sav"), "abc");
    EXPECT_EQ(Saved("slot1/two.sav"), "bc");
    EXPECT_EQ(seen, (std::vector<Seen>{{id, 1, 0}}));
}

TEST_F(AsyncSaveLoadTest, MisuseRaisesItsOwnText)
{
    // The calls build on each other, since an open group is process state. A begin that raises for
    // its name opens nothing, which is why the end after the loop finds no group.
    double b = Holding("abc");
    for (const char* name : {"a b", "a\tb", "a/b", "a\\b", "a\nb"})
        EXPECT_EQ(Message("buffer_async_group_begin", {V_String(name)}),
                  "Group name should not contain whitespace or slash characters.")
            << name;
    EXPECT_EQ(Message("buffer_async_group_end", {}), "no matching buffer_group_begin");
    Real("buffer_async_group_begin", {V_String("g")});
    EXPECT_EQ(Message("buffer_async_group_begin", {V_String("h")}), "only one buffer group at a time");
    // An empty group is closed as it raises, so the next begin works.
    EXPECT_EQ(Message("buffer_async_group_end", {}), "no content in group to save");
    EXPECT_EQ(Message("buffer_async_group_begin", {V_String("g")}), "<none>");
    EXPECT_EQ(SaveAsync(b, "s", 0, 1), -1);
    // A refused call leaves the group as it was: the save of "s" added before it is still written
    // by the pass below, with its single byte "a".
    EXPECT_EQ(Message("buffer_load_async", {V_Real(b), V_String("l"), V_Real(0), V_Real(-1)}),
              "mixing async save and loads in the same group");
    // The kind matches the group here, so the check goes on to the buffer and its index is the one
    // reported.
    EXPECT_EQ(Message("buffer_save_async", {V_Real(99), V_String("s"), V_Real(0), V_Real(1)}), "Illegal Buffer Index 99");
    // Mixing is checked before the buffer.
    EXPECT_EQ(Message("buffer_load_async", {V_Real(-1), V_String("s"), V_Real(0), V_Real(1)}),
              "mixing async save and loads in the same group");
    EXPECT_GE(Real("buffer_async_group_end", {}), 0);
    Pass();
    EXPECT_EQ(Saved("g/s"), "a");

    // The same rules from the other side: the first entry makes this a load group, and now the
    // save is the one refused.
    Real("buffer_async_group_begin", {V_String("g2")});
    EXPECT_EQ(LoadAsync(b, "l", 0, -1), -1);
    EXPECT_EQ(Message("buffer_save_async", {V_Real(b), V_String("s"), V_Real(0), V_Real(1)}),
              "mixing async save and loads in the same group");
    EXPECT_EQ(Message("buffer_load_async", {V_Real(42), V_String("s"), V_Real(0), V_Real(1)}), "Illegal Buffer Index 42");
    EXPECT_GE(Real("buffer_async_group_end", {}), 0);
}

TEST_F(AsyncSaveLoadTest, NamesThatClimbWriteNothingAndReportStatusZero)
{
    double b = Holding("abc");
    Put("victim", "old");
    // Relative to "default", the first name would reach the "victim" put above. The last one would
    // stay inside "default", but a name with a ".." step is refused even then.
    for (const char* name : {"../victim", "x/../../victim", "..\\victim", "sub/../victim"}) {
        // Each name is judged on its own event, so the one from the previous round is removed.
        seen.clear();
        double id = SaveAsync(b, name, 0, 3);
        Pass();
        EXPECT_EQ(seen, (std::vector<Seen>{{id, 0, 0}})) << name;
    }
    EXPECT_EQ(Saved("victim"), "old");
    EXPECT_FALSE(Exists("default/victim"));
}

TEST_F(AsyncSaveLoadTest, APendingLoadHoldsItsBufferUntilTheEvent)
{
    Put("default/data.bin", "payload");
    // One byte is too small for the seven of "payload", so the buffer has to grow during the load.
    double b = Holding("", BUFFER_GROW, 1);
    double id = LoadAsync(b, "data.bin", 0, -1);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Message("buffer_delete", {V_Real(b)}), "Cannot delete buffer, it's in use by 1 others");
    Pass();
    EXPECT_EQ(seen, (std::vector<Seen>{{id, 1, 0}}));
    EXPECT_EQ(Bytes(b), "payload"); // a grow buffer grows to fit
    // The pass has given up its hold, so the same delete that was refused above now goes through.
    EXPECT_EQ(Message("buffer_delete", {V_Real(b)}), "<none>");
    EXPECT_EQ(Buffer_Get(int32_t(b)), nullptr);
}

TEST_F(AsyncSaveLoadTest, LoadsIntoEachKindAndFromEachPlace)
{
    Put("default/data.bin", "0123456789");
    Bundle("only_bundle.bin", "bundled");
    double fixed = Holding("......", BUFFER_FIXED);
    double wrap = Holding("......", BUFFER_WRAP);
    // The offset is a place in the buffer, not in the file: offset 2 and size 3 put the file's
    // first three bytes at 2 to 4, giving "..012.".
    double offset = Holding("......", BUFFER_FIXED);
    double bundled = Holding("", BUFFER_GROW, 1);
    double missing = Holding("", BUFFER_GROW, 1);
    double a = LoadAsync(fixed, "data.bin", 0, -1);
    double c = LoadAsync(wrap, "data.bin", 0, -1);
    double d = LoadAsync(offset, "data.bin", 2, 3);
    // The save area has no such file under "default", so the load falls back to the bundle.
    double e = LoadAsync(bundled, "only_bundle.bin", 0, -1);
    double f = LoadAsync(missing, "nowhere.bin", 0, -1);
    Pass();
    EXPECT_EQ(Bytes(fixed), "012345"); // fixed and wrap buffers take what fits
    EXPECT_EQ(Bytes(wrap), "012345");
    EXPECT_EQ(Bytes(offset), "..012.");
    EXPECT_EQ(Bytes(bundled), "bundled");
    EXPECT_EQ(Bytes(missing), std::string(1, '\0'));
    EXPECT_EQ(seen, (std::vector<Seen>{{a, 1, 0}, {c, 1, 0}, {d, 1, 0}, {e, 1, 0}, {f, 0, 0}}));
    // The hold on the buffer ends for the failed load as well; otherwise that buffer could never
    // be deleted.
    for (double id : {fixed, wrap, offset, bundled, missing})
        EXPECT_EQ(Buffer_Get(int32_t(id))->m_asyncUserCount, 0);
}

TEST_F(AsyncSaveLoadTest, AGroupedLoadMayNotMixTheBundleAndTheSaveArea)
{
    Bundle("in_bundle.bin", "B");
    Put("g/in_save.bin", "S");
    double b1 = Holding("", BUFFER_GROW, 1);
    double b2 = Holding("", BUFFER_GROW, 1);
    // The first file exists only in the bundle and the second only in the group's folder. Each
    // load is accepted with -1, because the places are compared only when the group ends.
    Real("buffer_async_group_begin", {V_String("g")});
    EXPECT_EQ(LoadAsync(b1, "in_bundle.bin", 0, -1), -1);
    EXPECT_EQ(LoadAsync(b2, "in_save.bin", 0, -1), -1);
    testing::internal::CaptureStdout();
    std::string message = Raised([&] {
        RValue result = Call("buffer_async_group_end", {});
        // This is reached only if the call returns after raising.
        EXPECT_EQ(result.real, -1);
        RValue_Release(&result);
    });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, "Do not mix buffer loads from bundle and savedata in one group.");
    // The file added last is checked first. One bundle file out of two is neither none nor all, so
    // the group is refused.
    EXPECT_EQ(out, "LOAD: checking file in_save.bin\nLOAD: checking file in_bundle.bin\n"
                   "LOAD: numFiles 2, numBundleFiles 1\n");
    // The refused group leaves no request behind and no hold on either buffer, so both can be
    // deleted.
    EXPECT_EQ(Waiting(), 0);
    EXPECT_EQ(Message("buffer_delete", {V_Real(b1)}), "<none>");
    EXPECT_EQ(Message("buffer_delete", {V_Real(b2)}), "<none>");
    // The group was closed.
    EXPECT_EQ(Message("buffer_async_group_begin", {V_String("g")}), "<none>");
}

TEST_F(AsyncSaveLoadTest, AGroupedLoadOfTwoBundleFilesLoadsBoth)
{
    Bundle("x.bin", "xx");
    Bundle("y.bin", "yyy");
    double b1 = Holding("", BUFFER_GROW, 1);
    double b2 = Holding("", BUFFER_GROW, 1);
    Real("buffer_async_group_begin", {V_String("grp")});
    LoadAsync(b1, "x.bin", 0, -1);
    LoadAsync(b2, "y.bin", 0, -1);
    testing::internal::CaptureStdout();
    double id = Real("buffer_async_group_end", {});
    std::string out = testing::internal::GetCapturedStdout();
    // Both files come from the bundle, so the counts agree and the group is accepted. The folder
    // name "grp" does not keep the files from being found at the bundle's root.
    EXPECT_NE(out.find("LOAD: numFiles 2, numBundleFiles 2\n"), std::string::npos) << out;
    Pass();
    EXPECT_EQ(Bytes(b1), "xx");
    EXPECT_EQ(Bytes(b2), "yyy");
    EXPECT_EQ(seen, (std::vector<Seen>{{id, 1, 0}}));
}

TEST_F(AsyncSaveLoadTest, GroupOptions)
{
    // Three options answer 1 and the other known ones 0. Names are matched with their case, so
    // "Subtitle" is unknown; it also answers 0, and only the printed line tells it apart.
    const struct {
        const char* option;
        double want;
    } cases[] = {
        {"subtitle", 1}, {"slottitle", 1}, {"showdialog", 1}, {"savepadindex", 0}, {"saveslotsize", 0},
        {"vita_outofspace_msg", 0}, {"accountindex", 0}, {"Subtitle", 0},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Real("buffer_async_group_option", {V_String(c.option), V_Real(1)}), c.want) << c.option;
        std::string out = testing::internal::GetCapturedStdout();
        bool unknown = std::string(c.option) == "Subtitle";
        EXPECT_EQ(out, unknown ? "unknown option Subtitle passed to F_BUFFER_Async_Group_Option\n" : "") << c.option;
    }
    TempDir outside;
    std::string target = outside.File("reached.txt");
    char path[LOADSAVE_PATH_SIZE];
    // Resolved once before and once after the option: an absolute path outside the save area comes
    // back unchanged only when its directory has been allowed.
    LoadSave_ResolveSavePath(path, sizeof path, target.c_str());
    EXPECT_NE(std::string(path), target);
    EXPECT_EQ(Real("buffer_async_group_option", {V_String("temprloc"), V_String(outside.Path().c_str())}), 0);
    LoadSave_ResolveSavePath(path, sizeof path, target.c_str());
    EXPECT_EQ(std::string(path), target);
    // The process's list keeps no entry for a directory that is about to go.
    AllowedPath* added = g_AllowedPaths;
    // The newest entry is at the head. It is unlinked first, then its path and the entry itself
    // are freed, in that order because the path is reached through the entry.
    g_AllowedPaths = added->next;
    MemoryManager::Free(added->path);
    MemoryManager::Free(added);
}
