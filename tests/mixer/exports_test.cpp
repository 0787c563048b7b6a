// The executable's dynamic symbol table carries the mixer's OpenAL 1.1 entry points and no others of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

// Lists the executable's dynamic symbols with nm and compares them with the export list: each
// listed name must be a defined function, and four of the mixer's own extras must be absent.
TEST(MixerExports, TheExecutableExportsTheFortyOpenALNames)
{
    std::set<std::string> defined;
    std::string command = std::string("nm -D --defined-only ") + VANTREL_EXECUTABLE;
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    char line[512];
    while (std::fgets(line, sizeof(line), nm) != nullptr) {
        char type = 0;
        char name[400];
        // The address is skipped and not counted, so a full match gives 2; T marks global code
        // symbols.
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && type == 'T')
            defined.insert(name);
    }
    ASSERT_EQ(pclose(nm), 0);

    std::ifstream list(VANTREL_EXPORT_LIST);
    std::string name;
    int count = 0;
    while (list >> name) {
        EXPECT_EQ(defined.count(name), 1u) << name;
        count++;
    }
    // Guards against a missing or empty list, with which the loop would check nothing.
    EXPECT_EQ(count, 40);
    for (const char* own : {"alSetListenerMask", "alSourceSetListenerMask", "alBufferSetName", "alBufferOwnsData"})
        EXPECT_EQ(defined.count(own), 0u) << own;
}
