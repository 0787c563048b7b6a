// Operating-system services on Linux: environment-read language, lsb_release version, machine id,
// detached URL opening, GL driver strings, environment variables and glob-based file search.
#include "platform/os_services.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <glob.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "core/memory_manager.h"
#include "core/string_record.h"
#include "data/ds_mutex.h"
#include "data/ds_native.h"
#include "data/file_find.h"
#include "platform/window.h"

// Answers questions about the system from the environment, small files, a child process and the GL
// context, and opens URLs and searches files for the game. The static buffers hold the language
// answer and the replaceable paths, which their setters must change before the call that uses
// them. Texts made with ZyStrDup belong to the caller, while the language text stays in its static
// buffer. File search collects glob matches and passes each through a charset conversion into the
// caller's list.
static char s_language[3] = "en";
static char s_machineIdFirst[1024] = "/etc/machine-id";
static char s_machineIdFallback[1024] = "/var/lib/dbus/machine-id";
static char s_urlOpener[1024] = "/usr/bin/xdg-open";

const char* Platform_GetLanguage()
{
    const char* name = nullptr;
    // The usual locale precedence; a variable set to an empty text counts as unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name)
        name = "C";
    // Keeps the first two characters: "de_DE.UTF-8" gives "de", and "C" stays "C". The next call
    // overwrites the returned buffer.
    s_language[0] = name[0];
    s_language[1] = name[0] ? name[1] : '\0';
    s_language[2] = '\0';
    return s_language;
}

double Platform_GetOSVersion()
{
    std::FILE* pipe = popen("lsb_release -r 2>/dev/null", "r");
    if (!pipe)
        return -1;
    char line[256] = "";
    char last[256] = "";
    // Leaves the last line read in last; with no output it stays empty and the result is 0, while
    // -1 means the pipe could not be opened.
    while (std::fgets(line, sizeof line, pipe))
        std::memcpy(last, line, sizeof last);
    pclose(pipe);
    const char* p = last;
    // Letters and ':' sort above '9', so "Release:\t22.04" is skipped up to the tab, which strtod
    // passes over to read 22.04.
    while (*p && *p > '9')
        p++;
    return std::strtod(p, nullptr);
}

void Platform_SetMachineIdFiles(const char* first, const char* fallback)
{
    // Null restores the default path; any other text is taken as given.
    std::snprintf(s_machineIdFirst, sizeof s_machineIdFirst, "%s", first ? first : "/etc/machine-id");
    std::snprintf(s_machineIdFallback, sizeof s_machineIdFallback, "%s",
                  fallback ? fallback : "/var/lib/dbus/machine-id");
}

char* Platform_GetMachineId()
{
    std::FILE* file = std::fopen(s_machineIdFirst, "rb");
    // The fallback is tried when the first file cannot be opened, not when it is empty.
    if (!file)
        file = std::fopen(s_machineIdFallback, "rb");
    // One byte beyond the 256 read leaves room for the terminator. A line end in the file stays in
    // the id.
    char id[257];
    size_t n = file ? std::fread(id, 1, 256, file) : 0;
    if (file)
        std::fclose(file);
    id[n] = '\0';
    return ZyStrDup(n > 0 && id[0] ? id : "NOT YET SUPPORTED");
}

void Platform_SetURLOpener(const char* program)
{
    std::snprintf(s_urlOpener, sizeof s_urlOpener, "%s", program && *program ? program : "/usr/bin/xdg-open");
}

bool Platform_OpenURL(const char* url)
{
    // The opener would take a leading '-' as the start of an option.
    if (!url || !*url || url[0] == '-')
        return false;
    // Everything the children need is made before fork: only async-signal-safe calls follow.
    char opener[sizeof s_urlOpener];
    std::memcpy(opener, s_urlOpener, sizeof opener);
    char* argv[] = {opener, const_cast<char*>(url), nullptr};
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The grandchild is adopted by init, which reaps it; _exit keeps the copied stdio unflushed.
        pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(opener, argv);
            _exit(127);
        }
        _exit(grandchild < 0 ? 127 : 0);
    }
    int status = 0;
    // Waits for the short-lived child alone, so the caller is not held up by the opener; a signal
    // merely restarts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // True means the second fork worked; whether the opener itself started is not known here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "%.*s" of a GL string cut at 2,047 characters; "" without a context.
static void OSInfo_AddGLString(int32_t map, const char* key, GLenum name, bool current)
{
    const GLubyte* value = current ? glGetString(name) : nullptr;
    char text[2048];
    std::snprintf(text, sizeof text, "%.*s", 2047, value ? reinterpret_cast<const char*>(value) : "");
    DsMap_TryAddString(map, key, text);
}

int32_t Platform_CreateOSInfoMap()
{
    // The guard spans the creation and all three additions.
    DsMutexGuard lock;
    int32_t map = CreateDsMap(0);
    bool current = glXGetCurrentContext() != nullptr;
    OSInfo_AddGLString(map, "gl_vendor_string", GL_VENDOR, current);
    OSInfo_AddGLString(map, "gl_renderer_string", GL_RENDERER, current);
    OSInfo_AddGLString(map, "gl_version_string", GL_VERSION, current);
    return map;
}

char* Platform_GetEnv(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    // A copy, because later changes to the environment may alter getenv's text. A variable set to
    // nothing gives an empty text, not null.
    return value ? ZyStrDup(value) : nullptr;
}

double Platform_GetWindowWidth() { return g_DeviceWidth; }
double Platform_GetWindowHeight() { return g_DeviceHeight; }

// The match's bare name through the conversion (or as it is without one) into the list.
static void FileFind_AddConverted(FileFindList* list, iconv_t convert, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (convert == iconv_t(-1)) {
        FileFind_AddName(list, name);
        return;
    }
    // Counts the terminator, so it is converted along and out ends properly. Three output bytes
    // are reserved per input byte: "a.txt" has 6 and gets 18.
    size_t inLeft = std::strlen(name) + 1;
    size_t outSize = inLeft * 3;
    char* out = static_cast<char*>(MemoryManager::Alloc(outSize, __FILE__, __LINE__, true));
    char* in = const_cast<char*>(name);
    char* o = out;
    size_t outLeft = outSize;
    // The converter is shared by all names, so its shift state is reset before each one.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    // A name that cannot be converted is left out of the list.
    if (iconv(convert, &in, &inLeft, &o, &outLeft) != size_t(-1))
        FileFind_AddName(list, out);
    MemoryManager::Free(out);
}

void FileFind_Glob(FileFindList* list, const char* savePattern, const char* bundlePattern)
{
    char charset[64] = "UTF-8";
    const char* lang = std::getenv("LANG");
    const char* dot = lang ? std::strchr(lang, '.') : nullptr;
    // "de_DE.ISO-8859-1" gives "ISO-8859-1"; without a part after the dot UTF-8 stands.
    if (dot && dot[1])
        std::snprintf(charset, sizeof charset, "%s", dot + 1);
    iconv_t convert = iconv_open("UTF-8", charset);
    // Save matches come before bundle matches, each group in glob's sorted order; a name found in
    // both is handed over twice.
    for (const char* pattern : {savePattern, bundlePattern}) {
        if (!pattern || !*pattern)
            continue;
        glob_t found{};
        if (glob(pattern, 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; i++)
                FileFind_AddConverted(list, convert, found.gl_pathv[i]);
        globfree(&found);
    }
    if (convert != iconv_t(-1))
        iconv_close(convert);
}

void Platform_DefineOSConstants() {}
