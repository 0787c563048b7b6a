// Handing web links, mail links and the game's own files to the desktop's opener.
#include "net/url_builtins.h"

#include <cstring>
#include <strings.h>

#include "core/rvalue.h"
#include "core/text.h"
#include "net/builtin_arguments.h"
#include "os/load_save.h"
#include "os/os_services.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

static const char MISSING_PROTOCOL[] =
    "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.";

// A name with no scheme (or a one-letter one, a drive letter) is a file of the game: the save area
// first, then the bundle, opened as a file link.
static void URL_OpenGameFile(const char* name)
{
    char link[1024] = "file:/";
    char* path = link + 6;
    int room = static_cast<int>(sizeof(link)) - 6;
    bool found = false;
    if (LoadSave_SaveFileExists(name))
        found = LoadSave_ResolveSavePath(path, room, name) == 0;
    else if (LoadSave_BundleFileExists(name))
        found = LoadSave_ResolveBundlePath(path, room, name) == 0;
    // A path that did not resolve is never opened as the bare name relative to the working directory.
    if (!found || !*path) {
        RaiseError(MISSING_PROTOCOL);
        return;
    }
    Platform_OpenURL(link);
}

static void URL_Open(RValue& result, int argc, RValue* args)
{
    RValue_Release(&result);
    result.real = 0;
    result.flags = 0;
    result.kind = VALUE_REAL;
    if (!Builtin_CheckArgumentKinds(argc, args, 1, unsigned(VALUE_STRING)))
        return;
    const char* text = args[0].str && args[0].str->text ? args[0].str->text : "";
    const char* colon = strchr(text, ':');
    if (!colon || colon - text == 1) {
        URL_OpenGameFile(text);
        return;
    }
    if (strncasecmp(text, "file:/", 6) == 0) {
        RaiseError("file URI protocol not support.");
        return;
    }
    Platform_OpenURL(text);
}

static void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    URL_Open(result, argc, args);
}

// The target and options are ignored.
static void F_UrlOpenExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    URL_Open(result, argc >= 2 ? 1 : argc, args);
}

static void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, "localhost");
}

void URLBuiltins_Register()
{
    Code_Function_Add("url_open", F_UrlOpen, 1, false);
    Code_Function_Add("Ombi_OpenURL", F_UrlOpen, 1, false);
    Code_Function_Add("url_open_ext", F_UrlOpenExt, 2, false);
    Code_Function_Add("Ombi_OpenURL_ext", F_UrlOpenExt, 2, false);
    Code_Function_Add("url_open_full", F_UrlOpenExt, 3, false);
    Code_Function_Add("Ombi_OpenURL_full", F_UrlOpenExt, 3, false);
    Code_Function_Add("url_get_domain", F_UrlGetDomain, 1, false);
}
