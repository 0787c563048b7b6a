// Asynchronous buffer saves and loads: groups, pending entries, and the requests' file work and answer.
#include "data/async_save_load.h"

#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/buffer_region.h"
#include "data/data_setup.h"
#include "data/ds_native.h"
#include "os/load_save.h"
#include "script/runtime_error.h"

// At most one of the pending lists holds entries.
static AsyncSaveLoadEntry* s_pendingSaves;
// Linked newest first. Saves are refused while this list holds entries and loads while the other
// does, so the group's direction follows from which list is filled.
static AsyncSaveLoadEntry* s_pendingLoads;
static char* s_groupName; // null while no group is open
// Group options: kept for the platform; nothing on this one reads them.
static char* s_subtitle;
static char* s_slotTitle;
static bool s_showDialog;
static int32_t s_savePadIndex;
static int32_t s_saveSlotSize;
static int32_t s_outOfSpaceMessage;
// Goes back to -1 whenever a group closes, while the other options keep their values from one
// group to the next.
static int32_t s_accountIndex = -1;

// Frees a whole list, null included. It does not lower the user counts of loading buffers, so a
// caller dropping loads must release those first, while the ids can still be read.
static void AsyncSaveLoad_FreeEntries(AsyncSaveLoadEntry* entry)
{
    while (entry) {
        AsyncSaveLoadEntry* next = entry->next;
        MemoryManager::Free(entry->name);
        MemoryManager::Free(entry->bytes);
        MemoryManager::Free(entry);
        entry = next;
    }
}

static void AsyncSaveLoad_CloseGroup()
{
    s_accountIndex = -1;
    MemoryManager::Free(s_groupName);
    s_groupName = nullptr;
}

// Opens a group by storing a copy of its name; that non-null pointer is what makes later saves and
// loads queue instead of starting at once. The name becomes the leading part of each file path, so
// a slash in it would add directory levels. An empty name passes the check and still opens a
// group.
void AsyncSaveLoad_GroupBegin(const char* groupName)
{
    if (s_groupName) {
        RaiseError("only one buffer group at a time");
        return;
    }
    if (std::strpbrk(groupName, " \t\r\n\\/")) {
        RaiseError("Group name should not contain whitespace or slash characters.");
        return;
    }
    s_groupName = ZyStrDup(groupName);
}

// Returns 1 for the two texts and the dialog flag, and 0 for the rest, unknown options included.
// It does not require an open group.
int32_t AsyncSaveLoad_GroupOption(const char* option, const RValue* args, int valueIndex)
{
    if (std::strcmp(option, "subtitle") == 0 || std::strcmp(option, "slottitle") == 0) {
        // Both names begin with 's', so the second letter decides: "su" is the subtitle, otherwise
        // the slot title.
        char** text = option[0] == 's' && option[1] == 'u' ? &s_subtitle : &s_slotTitle;
        MemoryManager::Free(*text);
        *text = ZyStrDup(ZyGetString(args, valueIndex));
        return 1;
    }
    if (std::strcmp(option, "showdialog") == 0) {
        s_showDialog = ZyGetBool(args, valueIndex);
        return 1;
    }
    // Acts at once instead of being stored: the path goes straight into the allowed list.
    if (std::strcmp(option, "temprloc") == 0) {
        Whitelist_Add(&g_AllowedPaths, ZyGetString(args, valueIndex), true);
        return 0;
    }
    // Picks the address of the matching number, so one assignment below serves the four options;
    // null means the name is unknown and is only logged.
    int32_t* number = std::strcmp(option, "savepadindex") == 0          ? &s_savePadIndex
                      : std::strcmp(option, "saveslotsize") == 0        ? &s_saveSlotSize
                      : std::strcmp(option, "vita_outofspace_msg") == 0 ? &s_outOfSpaceMessage
                      : std::strcmp(option, "accountindex") == 0        ? &s_accountIndex
                                                                        : nullptr;
    if (number)
        *number = ZyGetInt32(args, valueIndex);
    else
        g_pLogConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    return 0;
}

static AsyncSaveLoadEntry* AsyncSaveLoad_NewEntry(const char* name)
{
    // Relies on zeroed memory: a load or an empty save does not set bytes, and the free routine
    // passes that pointer on regardless.
    auto* entry = static_cast<AsyncSaveLoadEntry*>(MemoryManager::Alloc(sizeof(AsyncSaveLoadEntry), __FILE__, __LINE__, true));
    entry->name = ZyStrDup(name ? name : "");
    return entry;
}

// The buffer of a save or load joining the group; null after raising when the group already holds
// requests of the other direction or the id names no buffer.
static IBuffer* AsyncSaveLoad_JoiningBuffer(int32_t bufferId, const AsyncSaveLoadEntry* otherDirection)
{
    if (otherDirection) {
        RaiseError("mixing async save and loads in the same group");
        return nullptr;
    }
    return Buffer_GetOrError(bufferId);
}

// Queues a snapshot, so the script may change or free the buffer straight afterwards and no user
// count is needed. Returns the request id, or -1 on misuse and while a group is open.
int32_t AsyncSaveLoad_Save(int32_t bufferId, const char* name, int32_t offset, int32_t size)
{
    IBuffer* buffer = AsyncSaveLoad_JoiningBuffer(bufferId, s_pendingLoads);
    if (!buffer)
        return -1;
    // The bytes are copied now, cut to the used region as a plain save cuts them.
    BufferRegion_Used(buffer, &offset, &size);
    AsyncSaveLoadEntry* entry = AsyncSaveLoad_NewEntry(name);
    entry->size = size;
    entry->offset = offset;
    // An empty region leaves bytes null; the entry is still queued and its file is written with
    // size 0.
    if (size > 0) {
        entry->bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
        std::memcpy(entry->bytes, buffer->m_data + offset, size_t(size));
    }
    entry->next = s_pendingSaves;
    s_pendingSaves = entry;
    // Inside a group there is no id yet; closing the group returns one id for all its entries.
    if (s_groupName)
        return -1;
    // Outside a group the list holds just this entry, because each request empties it. The file
    // goes under "default", so "a.txt" becomes "default/a.txt".
    return AsyncSaveLoad_CreateRequest(true, s_pendingSaves, "default", false);
}

int32_t AsyncSaveLoad_Load(int32_t bufferId, const char* name, int32_t offset, int32_t size)
{
    IBuffer* buffer = AsyncSaveLoad_JoiningBuffer(bufferId, s_pendingSaves);
    if (!buffer)
        return -1;
    // The file is read later by the request pass, so the buffer is marked as in use until then.
    // The count is lowered on completion, or at once if the request is refused.
    Buffer_AddUser(buffer);
    AsyncSaveLoadEntry* entry = AsyncSaveLoad_NewEntry(name);
    entry->bufferId = bufferId;
    entry->size = size;
    entry->offset = offset;
    entry->next = s_pendingLoads;
    s_pendingLoads = entry;
    if (s_groupName)
        return -1;
    return AsyncSaveLoad_CreateRequest(false, s_pendingLoads, "default", false);
}

int32_t AsyncSaveLoad_GroupEnd()
{
    if (!s_groupName) {
        RaiseError("no matching buffer_group_begin");
        return -1;
    }
    // With both lists empty this is true, but the check below leaves before it is used.
    bool isSave = s_pendingLoads == nullptr;
    AsyncSaveLoadEntry* entries = s_pendingLoads ? s_pendingLoads : s_pendingSaves;
    if (!entries) {
        // Closed before raising, so the next begin works.
        AsyncSaveLoad_CloseGroup();
        RaiseError("no content in group to save");
        return -1;
    }
    // The group is closed whatever the request does; the request takes its own copy of the name.
    struct OwnedText {
        // Frees the name on each way out that runs destructors, including a raised error inside
        // the request creation.
        char* text;
        ~OwnedText() { MemoryManager::Free(text); }
    } group{s_groupName};
    // Ownership has moved to the local, so the global must be cleared before the call; otherwise
    // it would point at freed text once this returns.
    s_groupName = nullptr;
    s_accountIndex = -1;
    return AsyncSaveLoad_CreateRequest(isSave, entries, group.text, true);
}

// Lowers the buffer's pending-load count, with the console line for each odd case.
static void AsyncSaveLoad_ReleaseBuffer(int32_t bufferId)
{
    // The range is checked before the lookup. A buffer may have been deleted since the load was
    // queued, so a missing one is logged and skipped; a count already at zero is logged and
    // lowered all the same.
    if (bufferId < 0 || bufferId >= Buffer_GetTableSize()) {
        g_pLogConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", bufferId);
        return;
    }
    IBuffer* buffer = Buffer_Get(bufferId);
    if (!buffer) {
        g_pLogConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", bufferId);
        return;
    }
    if (buffer->m_asyncUserCount <= 0)
        g_pLogConsole->Output("Decrementing buffer ref count to less than zero\n");
    Buffer_ReleaseUser(buffer);
}

int32_t AsyncSaveLoad_CreateRequest(bool isSave, AsyncSaveLoadEntry* entries, const char* groupName, bool grouped)
{
    // The entries belong to this call from here on. Clearing the lists first means a refusal below
    // cannot leave them pointing at freed entries.
    s_pendingSaves = nullptr;
    s_pendingLoads = nullptr;
    if (!isSave) {
        int32_t files = 0, inBundle = 0;
        for (AsyncSaveLoadEntry* e = entries; e; e = e->next)
            files++;
        for (AsyncSaveLoadEntry* e = entries; e; e = e->next) {
            if (files >= 2)
                g_pLogConsole->Output("LOAD: checking file %s\n", e->name);
            inBundle += LoadSave_BundleFileExists(e->name) ? 1 : 0;
        }
        g_pLogConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", files, inBundle);
        // Either none or all of the files may be in the bundle: of three files, 0 or 3 found there
        // pass, while 1 or 2 refuse the whole group.
        if (inBundle > 0 && inBundle < files) {
            // The refused entries no longer hold their buffers.
            for (AsyncSaveLoadEntry* e = entries; e; e = e->next)
                AsyncSaveLoad_ReleaseBuffer(e->bufferId);
            // All cleanup is done before the raise, which may not come back here.
            AsyncSaveLoad_FreeEntries(entries);
            RaiseError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    // Linked at the tail, so requests are answered in the order they were made.
    HttpMutexGuard httpLock; // the fields below are set before the pass can see the request
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(entries, groupName, isSave, grouped);
    return request->id;
}

// The base class gets no cleanup callback, because the destructor frees what the request owns. The
// group name is copied since the caller's text may be gone before the files are processed.
ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncSaveLoadEntry* entries, const char* groupName,
                                                         bool isSave, bool grouped)
    : HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoad_Complete, nullptr, nullptr, true)
{
    this->entries = entries;
    this->groupName = ZyStrDup(groupName ? groupName : "");
    this->isSave = isSave;
    fileStatus = 1;
    error = 0;
    this->grouped = grouped;
    onProcess = AsyncSaveLoad_Process;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    AsyncSaveLoad_FreeEntries(entries);
    MemoryManager::Free(groupName);
}

// True when a '/' or '\\' separated component of the name is "..".
static bool AsyncSaveLoad_Climbs(const char* name)
{
    // Steps from separator to separator and compares whole components: "a/../b" has parts of
    // length 1, 2 and 1 and is caught at the second, while "a..b" is one part of length 4 and
    // passes.
    for (const char* p = name; *p;) {
        size_t n = std::strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return true;
        p += n;
        if (*p)
            p++;
    }
    return false;
}

// "group/name", or the name alone for an empty group; a new memory-manager text.
static char* AsyncSaveLoad_Path(const char* group, const char* name)
{
    // Two extra bytes cover the slash and the NUL: "default" and "a.txt" need 7 + 5 + 2 = 14. An
    // empty group leaves one byte spare.
    size_t length = std::strlen(group) + std::strlen(name) + 2;
    char* path = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::snprintf(path, length, *group ? "%s/%s" : "%s%s", group, name);
    return path;
}

// Tries the grouped path before the bare name, and for each the save area before the bundle. A
// save file that exists ends the search even if reading it fails. The caller frees the returned
// bytes.
static uint8_t* AsyncSaveLoad_Read(const char* path, const char* name, int64_t* length)
{
    if (LoadSave_SaveFileExists(path))
        return LoadSave_ReadSaveFile(path, length);
    if (uint8_t* bytes = LoadSave_ReadBundleFile(path, length))
        return bytes;
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, length);
    return LoadSave_ReadBundleFile(name, length);
}

// Works through the files newest first, the reverse of the script's calls. A failure sets the
// shared status to 0 but the remaining files are still done, so the script learns that something
// failed, not which file.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* context)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
    for (AsyncSaveLoadEntry* e = request->entries; e; e = e->next) {
        // Checked before the path is built, so skipping the entry leaves nothing to free.
        if (AsyncSaveLoad_Climbs(e->name)) {
            request->fileStatus = 0;
            continue;
        }
        char* path = AsyncSaveLoad_Path(request->groupName, e->name);
        if (request->isSave) {
            if (!LoadSave_WriteSaveFile(path, e->bytes, e->size))
                request->fileStatus = 0;
        } else {
            int64_t length = 0;
            uint8_t* bytes = AsyncSaveLoad_Read(path, e->name, &length);
            if (!bytes) {
                request->fileStatus = 0;
            } else {
                // The buffer is looked up again by id at this late point; if it is gone the bytes
                // are dropped and the status stays as it was.
                if (IBuffer* buffer = Buffer_Get(e->bufferId)) {
                    // Clamped while still 64 bits wide, because narrowing a huge length first
                    // could turn it negative.
                    int32_t usable = int32_t(length > BUFFER_MAX_SIZE ? BUFFER_MAX_SIZE : length);
                    IBuffer_CopyMemory(buffer, bytes, usable, 0, e->size, e->offset, true, false, false);
                }
                MemoryManager::Free(bytes);
            }
        }
        MemoryManager::Free(path);
    }
    request->status = HTTP_REQ_COMPLETE;
}

int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* context, void*, int32_t* outMap)
{
    const auto* request = static_cast<const ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
    // Saves took no user count, so only loads give one back. This happens before the event is
    // performed, so the handler finds the buffers already released.
    if (!request->isSave)
        for (AsyncSaveLoadEntry* e = request->entries; e; e = e->next)
            AsyncSaveLoad_ReleaseBuffer(e->bufferId);
    const DsMapEntryInit entries[] = {
        {"id", double(request->id), nullptr},
        {"status", double(request->fileStatus), nullptr},
        {"error", double(request->error), nullptr},
    };
    *outMap = CreateDsMap(3, entries);
    return ASYNC_EVENT_SAVE_LOAD;
}

// Covers only entries not yet turned into a request; those handed over are owned by their request
// and were taken off the lists.
void AsyncSaveLoad_FreeAll()
{
    AsyncSaveLoad_FreeEntries(s_pendingSaves);
    AsyncSaveLoad_FreeEntries(s_pendingLoads);
    s_pendingSaves = s_pendingLoads = nullptr;
    AsyncSaveLoad_CloseGroup();
    MemoryManager::Free(s_subtitle);
    MemoryManager::Free(s_slotTitle);
    s_subtitle = s_slotTitle = nullptr;
    s_showDialog = false;
}
