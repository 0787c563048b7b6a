// Operating-system services on Linux: environment-read language, lsb_release version, machine id,
// detached URL opening and environment variables.
#include "os/os_services.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "core/memory_manager.h"
#include "core/text.h"

// Answers the runtime's questions to the system from environment variables, small files and child
// processes. The language is returned in a static buffer that the next call overwrites, while the
// machine id and variable values are fresh ZyStrDup copies. The machine-id paths and the URL
// opener sit in static buffers that their setters replace, so a change affects later calls only.
static char s_language[3] = "en";
static char s_machineIdFirst[1024] = "/etc/machine-id";
static char s_machineIdFallback[1024] = "/var/lib/dbus/machine-id";
static char s_urlOpener[1024] = "/usr/bin/xdg-open";

const char* Platform_GetRegion()
{
    return "us";
}

const char* Platform_GetLanguage()
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name)
        name = "C";
    s_language[0] = name[0];
    // A one-character name such as "C" has its terminator at name[1], so the result is "C";
    // "en_US.UTF-8" gives "en".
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
    while (std::fgets(line, sizeof line, pipe))
        std::memcpy(last, line, sizeof last);
    pclose(pipe);
    const char* p = last;
    // Letters and ':' sort above '9', so "Release:\t22.04" is skipped up to the tab; strtod passes
    // over the tab and gives 22.04. Empty text gives 0.
    while (*p && *p > '9')
        p++;
    return std::strtod(p, nullptr);
}

void OSServices_SetMachineIdFiles(const char* first, const char* fallback)
{
    std::snprintf(s_machineIdFirst, sizeof s_machineIdFirst, "%s", first ? first : "/etc/machine-id");
    std::snprintf(s_machineIdFallback, sizeof s_machineIdFallback, "%s",
                  fallback ? fallback : "/var/lib/dbus/machine-id");
}

char* Platform_GetMachineId()
{
    std::FILE* file = std::fopen(s_machineIdFirst, "rb");
    if (!file)
        file = std::fopen(s_machineIdFallback, "rb");
    // One byte more than the read limit, so a full 256-byte read still leaves room for the
    // terminator.
    char id[257];
    size_t n = file ? std::fread(id, 1, 256, file) : 0;
    if (file)
        std::fclose(file);
    id[n] = '\0';
    return ZyStrDup(n > 0 && id[0] ? id : "NOT YET SUPPORTED");
}

void OSServices_SetURLOpener(const char* program)
{
    std::snprintf(s_urlOpener, sizeof s_urlOpener, "%s", program && *program ? program : "/usr/bin/xdg-open");
}

bool Platform_OpenURL(const char* url)
{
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
    // A signal may interrupt the wait; without the retry the child would stay unreaped and status
    // would still be 0, which reads as success.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Tells only whether the second fork worked: a failed execvp ends the grandchild with 127,
    // which nobody waits for.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

char* Platform_GetEnv(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? ZyStrDup(value) : nullptr;
}

void Platform_DefineOSConstants() {}

int32_t Platform_GetFileAttributes(const char*)
{
    return 0;
}
