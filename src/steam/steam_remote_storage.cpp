// Steam cloud files: writing from a text or a local file, reading back as text, the file tests, the
// quota and public sharing.
#include <climits>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_builtins.h"
#include "steam/steam_state.h"
#include "os/load_save.h"

// Answers the script's cloud file builtins through Steam's remote storage interface. Each builtin
// looks for the interface first; without it the numeric ones answer -1 and the text read an empty
// string. Writes from a text and from a local file meet in one helper. Sharing is the one path
// that finishes later: its handler object waits on this list until the result arrives or shutdown
// frees it.
static SteamPending* s_shares;

// One share in flight. The base links it into s_shares, which is what keeps it reachable;
// destroying it first cancels the call result, then unlinks it.
struct FileShareResultHandler : SteamPending {
    FileShareResultHandler();
    SteamCallResult result;
};

// Tests ioFailure before the record's result, because the record holds no usable answer when the
// transfer itself failed.
static void RemoteStorage_OnShared(void* owner, void* data, bool ioFailure)
{
    auto* record = static_cast<RemoteStorageFileShareResult_t*>(data);
    if (ioFailure)
        g_pLogConsole->Output("File share failed : IO Failure\n");
    else if (record->result == 1)
        g_pLogConsole->Output("File share success\n");
    else
        g_pLogConsole->Output("File share failed with error: %d\n", record->result);
    // Also destroys the SteamCallResult that is calling this function. Run has already zeroed its
    // handle and touches no member afterwards, so the destructor has nothing left to unregister.
    delete static_cast<FileShareResultHandler*>(owner);
}

// The this given to the call result comes back as the handler's void* owner, so the cast there
// must name this same type.
FileShareResultHandler::FileShareResultHandler()
    : SteamPending(&s_shares),
      result(STEAM_CB_FILE_SHARE_RESULT, this, RemoteStorage_OnShared, sizeof(RemoteStorageFileShareResult_t))
{
}

void Steam_RemoteStorage_Init() {}

// Has to run while the library is still loaded, as each freed handler unregisters its call result
// there.
void Steam_RemoteStorage_Shutdown() { SteamPending::FreeAll(&s_shares); }

// Forget, write, and on success mark the file for every platform.
static double RemoteStorage_Write(const char* name, const void* data, int32_t size)
{
    // Not checked for null: callers must have tested Steam_HasRemoteStorage first.
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    storage->FileForget(name);
    if (!storage->FileWrite(name, data, size))
        return 0;
    storage->SetSyncPlatforms(name, 0xFFFFFFFFu);
    return 1;
}

void F_SteamIsCloudEnabledForApp(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    double value = -1;
    if (Steam_HasRemoteStorage())
        value = Steam_RemoteStorage()->IsCloudEnabledForApp() ? 1 : 0;
    SteamResult_Real(result, value);
}

void F_SteamIsCloudEnabledForAccount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    double value = -1;
    if (Steam_HasRemoteStorage())
        value = Steam_RemoteStorage()->IsCloudEnabledForAccount() ? 1 : 0;
    SteamResult_Real(result, value);
}

void F_SteamFilePersisted(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasRemoteStorage())
        value = Steam_RemoteStorage()->FilePersisted(ZyGetString(args, 0)) ? 1 : 0;
    SteamResult_Real(result, value);
}

static double RemoteStorage_Quota(bool total)
{
    // Both start at 0, so a query that fills in nothing yields 0 and not a stray value.
    int32_t totalBytes = 0, availableBytes = 0;
    Steam_RemoteStorage()->GetQuota(&totalBytes, &availableBytes);
    return total ? totalBytes : availableBytes;
}

void F_SteamGetQuotaTotal(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_HasRemoteStorage() ? RemoteStorage_Quota(true) : -1.0);
}

void F_SteamGetQuotaFree(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_HasRemoteStorage() ? RemoteStorage_Quota(false) : -1.0);
}

// The length is cut to the text's own bytes, so nothing past the text is read; a negative one is
// forgotten like any other write and fails without reaching the write.
void F_SteamFileWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasRemoteStorage()) {
        const char* name = ZyGetString(args, 0);
        const char* text = ZyGetString(args, 1);
        int32_t length = ZyGetInt32(args, 2);
        size_t textBytes = strlen(text);
        // A negative length turns into a huge size_t, so the second test keeps it from being cut
        // to the text's size. With the 5-byte text "hello", 10 becomes 5, 3 stays 3, and -1 stays
        // -1 for the failure branch below.
        if (size_t(length) > textBytes && length > 0)
            length = int32_t(textBytes);
        if (length < 0) {
            Steam_RemoteStorage()->FileForget(name);
            value = 0;
        } else {
            value = RemoteStorage_Write(name, text, length);
        }
    }
    SteamResult_Real(result, value);
}

static double RemoteStorage_WriteLocalFile(const char* name, const char* localName)
{
    // The save area is tried first. If the file exists there but its path cannot be resolved, the
    // bundle is not tried. The path is filled only on success, which is why the message below
    // prints localName.
    char path[LOADSAVE_PATH_SIZE];
    bool found = false;
    if (LoadSave_SaveFileExists(localName))
        found = LoadSave_ResolveSavePath(path, sizeof path, localName) == 0;
    else if (LoadSave_BundleFileExists(localName))
        found = LoadSave_ResolveBundlePath(path, sizeof path, localName) == 0;
    if (!found) {
        g_pLogConsole->Output("Failed to find local file %s\n", localName);
        return 0;
    }
    int64_t size = 0;
    uint8_t* bytes = LoadSave_ReadFile(path, &size);
    // The write takes a 32-bit size, so a file of 2147483648 bytes is refused before the cast
    // below could turn it negative. The buffer is released on this way out too.
    if (bytes == nullptr || size > INT32_MAX) {
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        MemoryManager::Free(bytes);
        return 0;
    }
    double value = RemoteStorage_Write(name, bytes, int32_t(size));
    MemoryManager::Free(bytes);
    return value;
}

void F_SteamFileWriteFile(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasRemoteStorage()) {
        const char* name = ZyGetString(args, 0);
        value = RemoteStorage_WriteLocalFile(name, ZyGetString(args, 1));
    }
    SteamResult_Real(result, value);
}

// The whole file as text, ending at its first zero byte; "" on any failure.
static void RemoteStorage_Read(RValue& result, const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (!storage->FileExists(name)) {
        g_pLogConsole->Output("File read failed: file does not exist\n");
        SteamResult_String(result, "");
        return;
    }
    int32_t size = storage->GetFileSize(name);
    if (size <= 0) {
        SteamResult_String(result, "");
        return;
    }
    // One byte more than the file, for the terminator: a 100-byte file gets a 101-byte block.
    auto* block = static_cast<char*>(MemoryManager::Alloc(size_t(size) + 1, __FILE__, __LINE__, true));
    int32_t read = storage->FileRead(name, block, size);
    // Keeps the index inside the block whatever count comes back: 100 of 100 ends the text at
    // block[100], while -1 ends it at block[0].
    block[read >= 0 && read <= size ? read : 0] = '\0';
    // A short read counts as failure, so 60 bytes of 100 give an empty string and not a cut text.
    SteamResult_String(result, read < size ? "" : block);
    MemoryManager::Free(block);
}

void F_SteamFileRead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (Steam_HasRemoteStorage())
        RemoteStorage_Read(result, ZyGetString(args, 0));
    else
        SteamResult_String(result, "");
}

void F_SteamFileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasRemoteStorage())
        value = Steam_RemoteStorage()->FileDelete(ZyGetString(args, 0)) ? 1 : 0;
    SteamResult_Real(result, value);
}

void F_SteamFileExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasRemoteStorage())
        value = Steam_RemoteStorage()->FileExists(ZyGetString(args, 0)) ? 1 : 0;
    SteamResult_Real(result, value);
}

void F_SteamFileSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasRemoteStorage())
        value = Steam_RemoteStorage()->GetFileSize(ZyGetString(args, 0));
    SteamResult_Real(result, value);
}

static double RemoteStorage_Share(const char* name)
{
    // The user interface needs no null test, since Steam_Init refuses to complete without it.
    if (!Steam_User()->BLoggedOn()) {
        g_pLogConsole->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Steam_RemoteStorage()->FileExists(name)) {
        g_pLogConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    g_pLogConsole->Output("Uploading %s to cloud...\n", name);
    SteamAPICall_t call = Steam_RemoteStorage()->FileShare(name);
    // The new handler is not kept in a variable, because its constructor has put it on s_shares.
    // It frees itself when the result comes.
    if (call != 0)
        (new FileShareResultHandler())->result.Set(call);
    // Says that the checks above passed, not that the upload succeeded.
    return 1;
}

void F_SteamFileShare(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasRemoteStorage())
        value = RemoteStorage_Share(ZyGetString(args, 0));
    SteamResult_Real(result, value);
}
