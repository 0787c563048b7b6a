// The start-up opens the system sound library: before any test runs, it is pointed at its silent
// backend, so no test depends on (or leaks inside) a sound card's driver.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct SilentSoundLibrary {
    SilentSoundLibrary()
    {
        owner = getpid();
        path = "/tmp/vantrel-runner-alsoft-" + std::to_string(getpid()) + ".conf";
        if (std::FILE* conf = std::fopen(path.c_str(), "w")) {
            std::fputs("[general]\ndrivers=null\n", conf);
            std::fclose(conf);
            setenv("ALSOFT_CONF", path.c_str(), 1);
        }
    }
    // Forked children exit through here too: only the process that wrote the file removes it.
    ~SilentSoundLibrary()
    {
        if (getpid() == owner)
            std::remove(path.c_str());
    }
    pid_t owner;
    std::string path;
};

SilentSoundLibrary s_silentSoundLibrary;

} // namespace
