// Steam workshop items against the test double: requests and their events, item settings, installed
// items and the whitelisting of their folders.
#include <filesystem>
#include <fstream>

#include "core/array.h"
#include "data/ds_list.h"
#include "os/load_save.h"
#include "steam_fixture.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
using Values = std::map<std::string, std::string>;

class SteamWorkshop : public SteamAreaFixture {
protected:
    // The call handle of the double's last "-> n" line.
    SteamAPICall_t LastCall()
    {
        // The handle is taken from the log text: the three characters of the marker are skipped
        // and stoull stops at the end of the digits. A log without the marker gives 0, which
        // callers treat as no call. Read it straight after the request, since a later call would
        // log a newer handle.
        std::string log = DoubleLog();
        size_t at = log.rfind("-> ");
        return at == std::string::npos ? 0 : std::stoull(log.substr(at + 3));
    }
    static size_t WhitelistCount(const std::string& path)
    {
        // Counts directory entries whose path is exactly equal. A folder that is merely covered by
        // a whitelisted parent counts as 0, and a folder added twice counts as 2, which lets the
        // tests detect duplicates.
        size_t count = 0;
        for (const AllowedPath* entry = g_AllowedPaths; entry; entry = entry->next)
            count += entry->isDirectory && path == entry->path ? 1 : 0;
        return count;
    }
    // An array of the values, which it takes over; release it.
    static RValue Array(std::vector<RValue> items)
    {
        RValue v = V_Kind(VALUE_ARRAY);
        v.arr = RefDynamicArrayOfRValue::Create();
        // The array must be grown to its full size first, because the loop writes straight into
        // m_items by index.
        RefDynamicArrayOfRValue::Grow(v.arr, int64_t(items.size()));
        for (size_t i = 0; i < items.size(); i++)
            v.arr->m_items[i] = items[i];
        return v;
    }
};

// The 27 item-details keys the double's details of index give.
Values ItemDetails(uint32_t i)
{
    // Ids and handles are expected with the i64: prefix, as 64-bit integers, because a double
    // cannot hold them exactly: 0x7000000000000001 would lose its last bit. Sizes, times and votes
    // are expected as plain numbers.
    auto n = [](uint64_t value) { return std::to_string(value); };
    return {{"published_file_id", "i64:" + n(1000 + i)},
            {"result", "1"},
            {"file_type", "2"},
            {"creator_app_id", "12345"},
            {"consumer_app_id", "12345"},
            {"title", "title" + n(i)},
            {"description", "description" + n(i)},
            {"steam_id_owner", "i64:" + n(0x0110000100000000ull + 40 + i)},
            {"time_created", n(100 + i)},
            {"time_updated", n(200 + i)},
            {"time_added_to_user_list", n(300 + i)},
            {"visibility", "1"},
            {"banned", "0"},
            {"accepted_for_use", "1"},
            {"tags_truncated", "0"},
            {"tags", "tag" + n(i)},
            {"handle_file", "i64:" + n(0x7000000000000000ull + i)},
            {"handle_preview_file", "i64:" + n(0x7100000000000000ull + i)},
            {"filename", "file" + n(i) + ".dat"},
            {"file_size", n(4000 + i)},
            {"preview_file_size", n(500 + i)},
            {"url", "https://example.invalid/" + n(i)},
            {"votes_up", "7"},
            {"votes_down", "3"},
            {"score", "0.75"},
            {"num_children", "2"},
            {"account_id_owner", n(40 + i)}};
}

Values Merged(Values a, const Values& b)
{
    // emplace leaves an existing key alone, so on a clash the value from a wins over the one from
    // b.
    for (const auto& [key, value] : b)
        a.emplace(key, value);
    return a;
}

// One request builtin together with the result the library would later deliver for it. The tests
// loop over these rows, so a new request type is covered by adding a row in RequestCases.
struct RequestCase {
    const char* label;
    Builtin builtin;
    std::function<std::vector<RValue>()> args;   // made anew for each call, which releases them
    // The raw bytes of the result structure, queued under the handle that the request logged.
    std::vector<uint8_t> record;
    Values expected;   // without "id" and "result"
};

// Copies the memory of the record as it stands, padding included, so rows with different
// structures fit one field. It suits plain structures without pointers to owned data.
template <typename T>
std::vector<uint8_t> Bytes(const T& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

std::vector<RequestCase> RequestCases()
{
    RemoteStorageDownloadUGCResult_t download{};
    download.result = 1;
    download.file = 9;
    download.appId = 12345;
    memset(download.fileName, 'n', sizeof download.fileName);   // unterminated: read to the field's end
    SteamUGCRequestUGCDetailsResult_t details{};
    // Index 3 gives the file id 1003, which matches both the id the request passes and the
    // ItemDetails(3) expected below.
    SteamDouble_QueryDetails(3, &details.details);
    details.cachedData = 1;
    // The created item's id is 2^56 + 66, or 72057594037928002. Doubles are 16 apart at that size,
    // so a detour through a real would give ...8000 and fail the comparison.
    return {
        {"download", F_SteamUGCDownload, [] { return std::vector<RValue>{V_Int64(9), V_String("Mods/Dl.bin")}; },
         Bytes(download),
         {{"event_type", "ugc_download"}, {"original_filename", std::string(260, 'n')},
          {"dest_filename", "Mods/Dl.bin"}, {"ugc_handle", "i64:9"}}},
        {"create", F_SteamUGCCreateItem, [] { return std::vector<RValue>{V_Real(12345), V_Real(0)}; },
         Bytes(CreateItemResult_t{1, 0x0100000000000042, 1}),
         {{"event_type", "ugc_create_item"}, {"legal_agreement_required", "1"},
          {"published_file_id", "i64:72057594037928002"}}},
        {"submit", F_SteamUGCSubmitItemUpdate, [] { return std::vector<RValue>{V_Int64(55), V_String("note")}; },
         Bytes(SubmitItemUpdateResult_t{1, 0}),
         {{"event_type", "ugc_update_item"}, {"legal_agreement_required", "0"}}},
        {"subscribe", F_SteamUGCSubscribeItem, [] { return std::vector<RValue>{V_Int64(77001)}; },
         Bytes(RemoteStorageSubscribePublishedFileResult_t{1, 77001}),
         {{"event_type", "ugc_subscribe_item"}, {"published_file_id", "i64:77001"}}},
        {"unsubscribe", F_SteamUGCUnsubscribeItem, [] { return std::vector<RValue>{V_Int64(77002)}; },
         Bytes(RemoteStorageUnsubscribePublishedFileResult_t{1, 77002}),
         {{"event_type", "ugc_unsubscribe_item"}, {"published_file_id", "i64:77002"}}},
        {"details", F_SteamUGCRequestItemDetails, [] { return std::vector<RValue>{V_Int64(1003), V_Real(60)}; },
         Bytes(details),
         Merged({{"event_type", "ugc_item_details"}, {"cached_data", "1"}}, ItemDetails(3))},
    };
}

TEST_F(SteamWorkshop, EachRequestTakesTheNextIdAndPostsItsResult)
{
    Start();
    CaptureEvents();
    // The second pass delivers the same records with the failure flag set, so the flag alone has
    // to turn the result into 0.
    for (bool ioFailure : {false, true}) {
        for (RequestCase& c : RequestCases()) {
            SCOPED_TRACE(std::string(c.label) + (ioFailure ? " io failure" : ""));
            s_events.clear();
            // The id is read from the shared counter before the call. The builtin must return this
            // value and the event must carry it again, which is how a game matches an answer to
            // its request.
            int32_t next = g_HttpNextId;
            double id = Call(c.builtin, c.args());
            EXPECT_EQ(id, double(next));
            SteamAPICall_t call = LastCall();
            ASSERT_NE(call, 0u);
            // The result is tied to the handle, so the handler registered for this very request
            // has to receive it. Step then runs the frame that posts the event.
            m_double.queueCallResult(call, c.record.data(), int32_t(c.record.size()), ioFailure);
            Step();
            ASSERT_EQ(s_events.size(), 1u);
            Values expected = c.expected;
            expected["id"] = std::to_string(next);
            expected["result"] = "1";
            // For most rows an input/output failure changes just the result; the other keys are
            // still filled from the record, whose own result field says 1.
            if (ioFailure) {
                expected["result"] = "0";
                // Item details follow only a result of 1.
                if (std::string(c.label) == "details")
                    expected = {{"id", std::to_string(next)}, {"event_type", "ugc_item_details"}, {"result", "0"},
                                {"cached_data", "1"}};
            }
            EXPECT_EQ(s_events[0], expected);
        }
    }
    // The file is written under the lowercased name in the save area, while the event above still
    // gives dest_filename as the game spelled it.
    EXPECT_NE(DoubleLog().find("UGCDownloadToLocation 9 " + Save("mods/dl.bin") + " 0 -> "), std::string::npos);
    // After delivery no call may stay registered, whether it succeeded or failed.
    EXPECT_EQ(std::string(m_double.registered()).find("call:"), std::string::npos);
}

// When the library starts no call, the builtin still returns the next id, but nothing is
// registered and no event follows. A game cannot tell this case from the returned id.
TEST_F(SteamWorkshop, UnsentRequestGivesItsIdAndNoEvent)
{
    Start();
    CaptureEvents();
    m_double.setKnob(STEAM_KNOB_ZERO_CALLS, 1);
    for (RequestCase& c : RequestCases()) {
        SCOPED_TRACE(c.label);
        int32_t next = g_HttpNextId;
        EXPECT_EQ(Call(c.builtin, c.args()), double(next));
    }
    // The query is tested apart from the table because it is sent on an existing handle and has
    // its own test for its results.
    int32_t next = g_HttpNextId;
    EXPECT_EQ(Call(F_SteamUGCSendQuery, {V_Int64(77)}), double(next));
    EXPECT_EQ(std::string(m_double.registered()).find("call:"), std::string::npos);
    Step();
    EXPECT_TRUE(s_events.empty());
}

// Three requests of different kinds are left unanswered: a file share, a subscription and a query.
// Shutdown has to drop their call results as well as the general callbacks, so the whole
// registration text must be empty, not just its call: entries.
TEST_F(SteamWorkshop, ShutdownLeavesNothingRegistered)
{
    Start();
    m_double.putFile("a.txt", "x", 1);
    Logged([] { Call(F_SteamFileShare, {V_String("a.txt")}); });
    Call(F_SteamUGCSubscribeItem, {V_Int64(5)});
    Call(F_SteamUGCSendQuery, {V_Int64(77)});
    EXPECT_EQ(Steam_Count(m_double.registered(), "call:"), 3u);
    Logged([] { Steam_Shutdown(); });
    EXPECT_STREQ(m_double.registered(), "");
}

// A name that climbs out of the save area is refused before any request.
TEST_F(SteamWorkshop, DownloadStaysInTheSaveArea)
{
    Start();
    m_double.clearLog();
    // The counter must be unchanged afterwards: a refused name uses up no id, unlike a request
    // that the library fails to start. The result is -1 and the library sees no call.
    int32_t next = g_HttpNextId;
    EXPECT_EQ(Call(F_SteamUGCDownload, {V_Int64(9), V_String("../outside.bin")}), -1.0);
    EXPECT_EQ(g_HttpNextId, next);
    EXPECT_EQ(DoubleLog(), "");
}

TEST_F(SteamWorkshop, QueryCarriesItsResultsAndIsReleased)
{
    Start();
    m_double.setKnob(STEAM_KNOB_QUERY_RESULTS, 2);
    // CallValue keeps the whole value, because the handle's kind is checked too: it has to be a
    // 64-bit integer, not a real.
    RValue query = CallValue(F_SteamUGCCreateQueryUser, {V_Real(1), V_Real(2), V_Real(3), V_Real(4)});
    ASSERT_EQ(RValue_Kind(&query), VALUE_INT64);
    EXPECT_EQ(query.v64, 77);
    // The first number is the account part of the logged-in user's id: 76561197960969438 -
    // 76561197960265728 = 703710. The short form supplies 0 and our own 12345 for the two
    // application ids, and the page, 4, comes last in the log.
    EXPECT_NE(DoubleLog().find("CreateQueryUserUGCRequest 703710 1 2 3 0 12345 4\n"), std::string::npos);
    std::vector<Values> items;
    std::vector<Values> events;
    // The hook runs while the event is being handled and copies the contents out at that point, so
    // the checks after Step do not depend on the map, the list or the nested maps still existing.
    s_during = [&] {
        // Other asynchronous events may use the same load map variable, so their maps are left
        // out.
        if (g_EventNumber != ASYNC_EVENT_STEAM)
            return;
        events.push_back(Steam_MapValues(g_AsyncLoadMap));
        CDS_Map* map = DsMap_Get(g_AsyncLoadMap);
        // The key is needed just for the lookup and is released before the early return, so
        // neither path leaks it.
        RValue key = V_String("results_list");
        DsMapEntry* entry = map->Find(&key);
        RValue_Release(&key);
        if (!entry)
            return;
        CDS_List* list = DsList_Get(int32_t(entry->value.real));
        ASSERT_NE(list, nullptr);
        // The list holds map ids stored as reals, one map for each item found.
        for (int32_t i = 0; i < list->Size(); i++)
            items.push_back(Steam_MapValues(int32_t(list->GetItem(i)->real)));
    };
    // Result 1 is a success and 2 a failure. The failed query still reports its counts, 2 and 5,
    // but has no results_list, and its handle must be released all the same.
    for (int32_t result : {1, 2}) {
        SCOPED_TRACE(result);
        events.clear();
        items.clear();
        m_double.clearLog();
        int32_t id = g_HttpNextId;
        EXPECT_EQ(Call(F_SteamUGCSendQuery, {V_Int64(77)}), double(id));
        // In order: the query handle, the result, the items returned, the total matching and the
        // cached flag. The differing 2 and 5 show up a swap of the two counts.
        SteamUGCQueryCompleted_t record{77, result, 2, 5, 0};
        m_double.queueCallResult(LastCall(), &record, sizeof record, false);
        Step();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].count("results_list"), result == 1 ? 1u : 0u);
        // The value is a list id chosen at run time, so its presence is checked first and the key
        // is then removed before the exact comparison.
        events[0].erase("results_list");
        Values expected = {{"id", std::to_string(id)}, {"event_type", "ugc_query"}, {"result", std::to_string(result)},
                           {"num_results", "2"}, {"total_matching", "5"}, {"ugc_query_handle", "i64:77"},
                           {"cached_data", "0"}};
        EXPECT_EQ(events[0], expected);
        if (result == 1) {
            ASSERT_EQ(items.size(), 2u);
            EXPECT_EQ(items[0], ItemDetails(0));
            EXPECT_EQ(items[1], ItemDetails(1));
        } else {
            EXPECT_TRUE(items.empty());
        }
        // The log was cleared at the start of the round, so this demands exactly one release per
        // query. None would leak the handle, and two would release it twice.
        EXPECT_EQ(Steam_Count(DoubleLog(), "ReleaseQueryUGCRequest 77\n"), 1u);
    }
}

TEST_F(SteamWorkshop, QueryCreatorsAndSettersPassThrough)
{
    Start();
    m_double.clearLog();
    RValue all = CallValue(F_SteamUGCCreateQueryAll, {V_Real(3), V_Real(1), V_Real(2)});
    RValue allEx = CallValue(F_SteamUGCCreateQueryAllEx, {V_Real(3), V_Real(1), V_Real(2), V_Real(7), V_Real(8)});
    // The arguments arrive as 1, 2, 3, page 4, account 99 and applications 7 and 8, but the
    // library is called with the account first and the page last: 99 1 2 3 7 8 4. The distinct
    // numbers make a wrong order visible.
    RValue userEx = CallValue(F_SteamUGCCreateQueryUserEx,
                              {V_Real(1), V_Real(2), V_Real(3), V_Real(4), V_Real(99), V_Real(7), V_Real(8)});
    for (const RValue* query : {&all, &allEx, &userEx}) {
        EXPECT_EQ(RValue_Kind(query), VALUE_INT64);
        EXPECT_EQ(query->v64, 77);
    }
    EXPECT_EQ(Call(F_SteamUGCQuerySetCloudFilenameFilter, {V_Int64(77), V_String("f")}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCQuerySetMatchAnyTag, {V_Int64(77), V_Real(1)}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCQuerySetSearchText, {V_Int64(77), V_String("s")}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCQuerySetRankedByTrendDays, {V_Int64(77), V_Real(7)}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCQueryAddRequiredTag, {V_Int64(77), V_String("r")}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCQueryAddExcludedTag, {V_Int64(77), V_String("x")}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCQuerySetReturnLongDescription, {V_Int64(77), V_Real(0)}), 1.0);
    // The switch is passed as 2 and logged as 1, so a nonzero real is turned into true before it
    // reaches the library.
    EXPECT_EQ(Call(F_SteamUGCQuerySetReturnTotalOnly, {V_Int64(77), V_Real(2)}), 1.0);
    // From here the library refuses. The setter returns 0, yet its call still appears as the last
    // log line, so the 0 is the library's answer and not an early exit.
    m_double.setKnob(STEAM_KNOB_ACCEPT, 0);
    EXPECT_EQ(Call(F_SteamUGCQuerySetAllowCachedResponse, {V_Int64(77), V_Real(30)}), 0.0);
    // Comparing the whole log checks the order and values and also that no setter makes an extra
    // call.
    EXPECT_EQ(DoubleLog(), "CreateQueryAllUGCRequest 3 1 0 12345 2\n"
                           "CreateQueryAllUGCRequest 3 1 7 8 2\n"
                           "CreateQueryUserUGCRequest 99 1 2 3 7 8 4\n"
                           "SetCloudFileNameFilter 77 f\n"
                           "SetMatchAnyTag 77 1\n"
                           "SetSearchText 77 s\n"
                           "SetRankedByTrendDays 77 7\n"
                           "AddRequiredTag 77 r\n"
                           "AddExcludedTag 77 x\n"
                           "SetReturnLongDescription 77 0\n"
                           "SetReturnTotalOnly 77 1\n"
                           "SetAllowCachedResponse 77 30\n");
}

TEST_F(SteamWorkshop, ItemSettingsPassThrough)
{
    Start();
    m_double.clearLog();
    RValue update = CallValue(F_SteamUGCStartItemUpdate, {V_Real(12345), V_Int64(1003)});
    ASSERT_EQ(RValue_Kind(&update), VALUE_INT64);
    EXPECT_EQ(update.v64, 55);
    EXPECT_EQ(Call(F_SteamUGCSetItemTitle, {V_Int64(55), V_String("My item")}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCSetItemDescription, {V_Int64(55), V_String("About it")}), 1.0);
    EXPECT_EQ(Call(F_SteamUGCSetItemVisibility, {V_Int64(55), V_Real(2)}), 1.0);
    // Elements that are not strings are skipped, not converted: the 3 between the two names is
    // left out and the library gets 2 tags, maps and hard.
    EXPECT_EQ(Call(F_SteamUGCSetItemTags, {V_Int64(55), Array({V_String("maps"), V_Real(3), V_String("hard")})}), 1.0);
    // An array without a string and a plain string in place of an array both give 0 without
    // calling the library, so neither appears in the log below.
    EXPECT_EQ(Call(F_SteamUGCSetItemTags, {V_Int64(55), Array({V_Real(1), V_Real(2)})}), 0.0);
    EXPECT_EQ(Call(F_SteamUGCSetItemTags, {V_Int64(55), V_String("maps")}), 0.0);
    m_double.setKnob(STEAM_KNOB_ACCEPT, 0);
    EXPECT_EQ(Call(F_SteamUGCSetItemTitle, {V_Int64(55), V_String("Refused")}), 0.0);
    EXPECT_EQ(DoubleLog(), "StartItemUpdate 12345 1003\n"
                           "SetItemTitle 55 My item\n"
                           "SetItemDescription 55 About it\n"
                           "SetItemVisibility 55 2\n"
                           "SetItemTags 55 2 maps,hard\n"
                           "SetItemTitle 55 Refused\n");
}

TEST_F(SteamWorkshop, ContentAndPreviewAreFoundSaveAreaFirst)
{
    Start();
    // The names cover three situations: present in both areas, where the save area wins; present
    // just in the bundle, which is the fallback; and present in neither, which fails.
    std::filesystem::create_directories(Save("both"));
    std::filesystem::create_directories(Bundle("both"));
    std::filesystem::create_directories(Bundle("bundled"));
    std::ofstream(Save("shot.png")) << "s";
    std::ofstream(Bundle("shot.png")) << "b";
    std::ofstream(Bundle("bundled.png")) << "b";
    struct Case {
        Builtin builtin;
        const char* name;
        double result;
        std::string log;
    } cases[] = {
        {F_SteamUGCSetItemContent, "both", 1, "Found content directory: " + Save("both") + "\nSetItemContent result=1\n"},
        {F_SteamUGCSetItemContent, "bundled", 1,
         "Found content directory: " + Bundle("bundled") + "\nSetItemContent result=1\n"},
        {F_SteamUGCSetItemContent, "none", 0, "ERROR:failed to find content directory none\n"},
        {F_SteamUGCSetItemPreview, "shot.png", 1, "found preview file: " + Save("shot.png") + "\nSetItemPreview result=1\n"},
        {F_SteamUGCSetItemPreview, "bundled.png", 1,
         "found preview file: " + Bundle("bundled.png") + "\nSetItemPreview result=1\n"},
        {F_SteamUGCSetItemPreview, "none.png", 0, "ERROR:failed to find preview file none.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -5, so a call that never assigned its result cannot pass by chance.
        double value = -5;
        EXPECT_EQ(Logged([&] { value = Call(c.builtin, {V_Int64(55), V_String(c.name)}); }), c.log);
        EXPECT_EQ(value, c.result);
    }
    // Of the three names tried for each builtin two are found, so a count of 2 shows that the
    // missing one is stopped before the library is asked.
    EXPECT_EQ(Steam_Count(DoubleLog(), "SetItemContent 55 "), 2u);
    EXPECT_EQ(Steam_Count(DoubleLog(), "SetItemPreview 55 "), 2u);
}

TEST_F(SteamWorkshop, UpdateProgressNamesItsStatus)
{
    Start();
    // The index is the status code. Codes 0 to 5 have names, and 6 lies past the last one and has
    // to give the fallback text instead of reading outside the table.
    const char* names[] = {"Invalid", "PreparingConfig", "PreparingContent", "UploadingContent", "UploadingPreviewFile",
                           "CommittingChanges", "unknown"};
    int32_t map = DsMap_Create();
    m_double.setKnob(STEAM_KNOB_BYTES_PROCESSED, 300);
    m_double.setKnob(STEAM_KNOB_BYTES_TOTAL, 1200);
    // The same map is reused for all the codes, and the exact comparison shows that a new call
    // replaces the old values and leaves no other keys behind.
    for (int32_t status = 0; status <= 6; status++) {
        SCOPED_TRACE(status);
        m_double.setKnob(STEAM_KNOB_UPDATE_STATUS, status);
        EXPECT_EQ(Call(F_SteamUGCGetItemUpdateProgress, {V_Int64(55), V_Real(map)}), 1.0);
        Values expected = {{"status_code", std::to_string(status)}, {"status_string", names[status]},
                           {"bytes_processed", "300"}, {"bytes_total", "1200"}};
        EXPECT_EQ(Steam_MapValues(map), expected);
    }
    DsMap_Clear(map);
    DsMap_AddString(map, "kept", "yes");
    // Map id -1 does not exist. The call still reports success, and the map that does exist must
    // keep its single key.
    EXPECT_EQ(Call(F_SteamUGCGetItemUpdateProgress, {V_Int64(55), V_Real(-1)}), 1.0);
    EXPECT_EQ(Steam_MapValues(map), (Values{{"kept", "yes"}}));
}

class SteamWorkshopItems : public SteamWorkshop {
protected:
    // Builds the path an item reports as its folder. These tests create no such directories, so
    // whitelisting has to work from the path text alone.
    std::string Folder(const std::string& name) { return m_dir.File("items") + "/" + name; }
};

TEST_F(SteamWorkshopItems, StartWhitelistsEverySubscribedItem)
{
    // At 1100 characters the name is longer than the buffer that receives the folder, so the
    // library can return just the beginning of it.
    std::string longFolder = Folder(std::string(1100, 'l'));
    // Items are added before Start because the start itself lists the subscribed ones. Items 1, 2
    // and 4 are subscribed, which gives the 3 in the log; item 3 is installed but not subscribed
    // and is left out.
    m_double.addItem(1, STEAM_ITEM_SUBSCRIBED | STEAM_ITEM_INSTALLED, Folder("one").c_str(), 10, true, 0, 0, false);
    // A legacy item reports a file instead of a folder, so it is the file's parent, two, that must
    // be whitelisted.
    m_double.addItem(2, STEAM_ITEM_SUBSCRIBED | STEAM_ITEM_INSTALLED | STEAM_ITEM_LEGACY, Folder("two/item.bin").c_str(),
                     20, true, 0, 0, false);
    m_double.addItem(3, STEAM_ITEM_INSTALLED, Folder("three").c_str(), 30, true, 0, 0, false);
    m_double.addItem(4, STEAM_ITEM_SUBSCRIBED | STEAM_ITEM_INSTALLED, longFolder.c_str(), 40, true, 0, 0, false);
    std::string log = Start();
    EXPECT_TRUE(Steam_InOrder(log, {"Steam - Steam_UGC_Init()\n", "Logged in steam user id 76561197960969438\n",
                                    "Found 3 subscribed items\n", "Adding Workshop Item to whitelist: " + Folder("one") + "\n",
                                    "Adding Workshop Item to whitelist: " + Folder("two") + "\n"}));
    EXPECT_EQ(WhitelistCount(Folder("one")), 1u);
    EXPECT_EQ(WhitelistCount(Folder("two")), 1u);
    EXPECT_EQ(WhitelistCount(Folder("three")), 0u);
    // A folder the buffer cut is never whitelisted: its cut prefix would cover other directories.
    EXPECT_EQ(Steam_Count(log, "Adding Workshop Item"), 2u);
    // Searches for a run of 500 letters instead of the full path, because a cut entry would not
    // equal the original path and would slip past an exact comparison.
    for (const AllowedPath* entry = g_AllowedPaths; entry; entry = entry->next)
        EXPECT_EQ(std::string(entry->path).find(std::string(500, 'l')), std::string::npos) << entry->path;
}

// Records for application 999 must leave neither a log line nor an event. One record of each kind
// is ours, and both the log and the events keep the order in which the callbacks were queued.
TEST_F(SteamWorkshopItems, SubscriptionCallbacksPostForOurApplicationOnly)
{
    Start();
    CaptureEvents();
    RemoteStoragePublishedFileSubscribed_t ours{501, 12345};
    RemoteStoragePublishedFileSubscribed_t other{502, 999};
    RemoteStoragePublishedFileUnsubscribed_t gone{503, 12345};
    RemoteStoragePublishedFileUnsubscribed_t otherGone{504, 999};
    m_double.queueCallback(STEAM_CB_PUBLISHED_FILE_SUBSCRIBED, &ours, sizeof ours);
    m_double.queueCallback(STEAM_CB_PUBLISHED_FILE_SUBSCRIBED, &other, sizeof other);
    m_double.queueCallback(STEAM_CB_PUBLISHED_FILE_UNSUBSCRIBED, &gone, sizeof gone);
    m_double.queueCallback(STEAM_CB_PUBLISHED_FILE_UNSUBSCRIBED, &otherGone, sizeof otherGone);
    EXPECT_EQ(Step(), "Steam UGC - an item was subscribed (501)\nSteam UGC - an item was unsubscribed (503)\n");
    std::vector<Values> expected = {
        {{"event_type", "ugc_item_subscribed"}, {"published_file_id", "i64:501"}},
        {{"event_type", "ugc_item_unsubscribed"}, {"published_file_id", "i64:503"}},
    };
    EXPECT_EQ(s_events, expected);
}

TEST_F(SteamWorkshopItems, InstalledItemIsWhitelistedOnceAndPosted)
{
    // The items are installed but not subscribed, so Start does not whitelist them and the entries
    // counted below come from the callbacks alone.
    m_double.addItem(601, STEAM_ITEM_INSTALLED, Folder("six").c_str(), 1, true, 0, 0, false);
    m_double.addItem(602, STEAM_ITEM_INSTALLED, (Folder("six") + "/inner").c_str(), 1, true, 0, 0, false);
    m_double.addItem(603, STEAM_ITEM_INSTALLED | STEAM_ITEM_LEGACY, Folder("seven/old.bin").c_str(), 1, true, 0, 0, false);
    Start();
    CaptureEvents();
    // Item 601 comes twice, and 602 lies inside the folder of 601. Neither the repeat nor the
    // inner folder may add an entry, since six already covers both.
    for (PublishedFileId_t item : {601, 602, 603, 601}) {
        ItemInstalled_t installed{12345, item};
        m_double.queueCallback(STEAM_CB_ITEM_INSTALLED, &installed, sizeof installed);
    }
    ItemInstalled_t other{999, 601};
    m_double.queueCallback(STEAM_CB_ITEM_INSTALLED, &other, sizeof other);
    std::string log = Step();
    // The log prints item ids in hexadecimal: 601 is 259, 602 is 25a and 603 is 25b. The whitelist
    // line appears just for the two folders that are really new.
    EXPECT_EQ(log, "SteamUGC - an item was installed (259)\n"
                   "Adding Workshop Item to whitelist: " + Folder("six") + "\n"
                   "SteamUGC - an item was installed (25a)\n"
                   "SteamUGC - an item was installed (25b)\n"
                   "Adding Workshop Item to whitelist: " + Folder("seven") + "\n"
                   "SteamUGC - an item was installed (259)\n");
    EXPECT_EQ(WhitelistCount(Folder("six")), 1u);
    EXPECT_EQ(WhitelistCount(Folder("six") + "/inner"), 0u);
    EXPECT_EQ(WhitelistCount(Folder("seven")), 1u);
    // Four of the five callbacks are for our application, and each one posts an event even when
    // its folder was already covered.
    ASSERT_EQ(s_events.size(), 4u);
    EXPECT_EQ(s_events[2], (Values{{"event_type", "ugc_item_installed"}, {"published_file_id", "i64:603"}}));
}

TEST_F(SteamWorkshopItems, SubscribedItemsFillAList)
{
    m_double.addItem(701, STEAM_ITEM_SUBSCRIBED, "", 0, false, 0, 0, false);
    m_double.addItem(702, 0, "", 0, false, 0, 0, false);
    // This id is too large for a double, which would round it to end in 700 instead of 703; it
    // proves that ids are stored in the list as 64-bit integers.
    m_double.addItem(0x0100000000000703, STEAM_ITEM_SUBSCRIBED, "", 0, false, 0, 0, false);
    Start();
    int32_t list = DsList_Create();
    // The old entry must be gone afterwards: the list is emptied before it is filled, so its size
    // is 2 and not 3.
    DsList_AddString(list, "old");
    EXPECT_EQ(Call(F_SteamUGCNumSubscribedItems), 2.0);
    EXPECT_EQ(Call(F_SteamUGCGetSubscribedItems, {V_Real(list)}), 2.0);
    CDS_List* items = DsList_Get(list);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 2);
    EXPECT_EQ(RValue_Kind(items->GetItem(0)), VALUE_INT64);
    EXPECT_EQ(items->GetItem(0)->v64, 701);
    EXPECT_EQ(items->GetItem(1)->v64, 0x0100000000000703);
    // Without a valid list the result is 0, although two items are subscribed: it counts the
    // entries written, not the subscriptions.
    EXPECT_EQ(Call(F_SteamUGCGetSubscribedItems, {V_Real(-1)}), 0.0);
}

TEST_F(SteamWorkshopItems, InstallAndUpdateInfo)
{
    // 600 letters exceed the 512-byte buffer of the install query, which is smaller than a path
    // needs here.
    std::string cut = Folder(std::string(600, 'c'));
    m_double.addItem(801, STEAM_ITEM_INSTALLED | STEAM_ITEM_LEGACY | STEAM_ITEM_DOWNLOADING, Folder("eight/f.bin").c_str(),
                     4096, true, 10, 20, true);
    m_double.addItem(802, STEAM_ITEM_NEEDS_UPDATE | STEAM_ITEM_DOWNLOAD_PENDING, cut.c_str(), 5, true, 0, 0, false);
    Start();
    int32_t map = DsMap_Create();
    // For a legacy item the map gives the file path exactly as the library reported it, while the
    // whitelist gets the directory that contains it. Asking for the information is enough to add
    // that entry.
    EXPECT_EQ(Call(F_SteamUGCGetItemInstallInfo, {V_Int64(801), V_Real(map)}), 1.0);
    EXPECT_EQ(Steam_MapValues(map),
              (Values{{"size_on_disk", "4096"}, {"legacy_item", "1"}, {"folder", Folder("eight/f.bin")}}));
    EXPECT_EQ(WhitelistCount(Folder("eight")), 1u);
    // A folder the 512-byte buffer cut is neither reported nor whitelisted.
    EXPECT_EQ(Call(F_SteamUGCGetItemInstallInfo, {V_Int64(802), V_Real(map)}), 1.0);
    // The folder key of the previous item must not survive: the map is cleared before each answer,
    // so a caller can test for the key to learn whether a path is available.
    EXPECT_EQ(Steam_MapValues(map), (Values{{"size_on_disk", "5"}, {"legacy_item", "0"}}));
    for (const AllowedPath* entry = g_AllowedPaths; entry; entry = entry->next)
        EXPECT_EQ(std::string(entry->path).find(std::string(400, 'c')), std::string::npos);
    // Item 899 was never added, so the query fails with 0 and leaves the map empty instead of
    // holding the values of 802.
    EXPECT_EQ(Call(F_SteamUGCGetItemInstallInfo, {V_Int64(899), V_Real(map)}), 0.0);
    EXPECT_EQ(Steam_MapValues(map), Values{});

    // The state flags become separate keys: 801 is installed, legacy and downloading, so those
    // read 1 and the others 0. The byte counts 10 and 20 come from the download query.
    EXPECT_EQ(Call(F_SteamUGCGetItemUpdateInfo, {V_Int64(801), V_Real(map)}), 1.0);
    EXPECT_EQ(Steam_MapValues(map), (Values{{"needs_update", "0"}, {"is_downloading", "1"}, {"bytes_downloaded", "10"},
                                            {"bytes_total", "20"}, {"is_legacy", "1"}, {"is_download_pending", "0"},
                                            {"is_installed", "1"}}));
    // Item 802 has state flags set but no download information, unlike 801. The result is then 0
    // and the flags are not reported either; the map is just emptied.
    EXPECT_EQ(Call(F_SteamUGCGetItemUpdateInfo, {V_Int64(802), V_Real(map)}), 0.0);
    EXPECT_EQ(Steam_MapValues(map), Values{});
    DsMap_AddString(map, "kept", "yes");
    // With map id -1 the return value still follows the query, here 1 for item 801, and the
    // existing map is neither cleared nor filled.
    EXPECT_EQ(Call(F_SteamUGCGetItemUpdateInfo, {V_Int64(801), V_Real(-1)}), 1.0);
    EXPECT_EQ(Steam_MapValues(map), (Values{{"kept", "yes"}}));
}

}  // namespace
