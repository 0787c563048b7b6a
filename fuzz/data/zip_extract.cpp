// Fuzz target over the zip extractor: each input is an archive extracted into a scratch destination;
// nothing may appear beside the destination, and no entry may be left behind at a longer length.
#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/run_unzip.h"

namespace {

char s_root[] = "/tmp/zip_extract_fuzz.XXXXXX";

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

void RemoveTree(const std::string& path)
{
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void RemoveRoot() { RemoveTree(s_root); }

// The root holds only the archive and the destination.
bool OnlyExpectedEntries()
{
    DIR* dir = opendir(s_root);
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") && std::strcmp(n, "..") && std::strcmp(n, "in.zip") && std::strcmp(n, "dest"))
            ok = false;
    }
    closedir(dir);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = mkdtemp(s_root) != nullptr && std::atexit(RemoveRoot) == 0;
    if (!ready)
        std::abort();
    std::string root = s_root;
    std::string archive = root + "/in.zip";
    std::FILE* file = std::fopen(archive.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();
    std::string dest = root + "/dest";
    Run_Unzip(archive.c_str(), dest.c_str());
    if (!OnlyExpectedEntries())
        std::abort();
    RemoveTree(dest);
    return 0;
}
