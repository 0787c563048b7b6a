// The start state, seen by a probe in a fresh process, and its clean exit with a batch still out.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

TEST(StartupDefaults, AFreshProcessStartsFromTheDefaultsAndExitsCleanly)
{
    // Standard error joins the pipe, so that sanitizer messages end up in out, where the last two
    // checks search for them.
    std::string command = std::string(VANTREL_STARTUP_PROBE) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;

    // Each line is searched on its own, so this array does not check their order. A generation
    // with low at INT32_MAX and high at -1 is an empty range, and the random line is the first
    // draw of seed 0.
    const char* expected[] = {
        "early=printed\n",
        "table=128 live=0 free=128 top=0\n",
        "generation=0 set=16 low=2147483647 high=-1\n",
        "generation=4 set=16 low=2147483647 high=-1\n",
        "thread=0,0,0\n",
        "names=8\n",
        "random=3473694700\n",
        "first=0\n",
        "handed=1\n",
    };
    for (const char* line : expected)
        EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
    EXPECT_LT(out.find("early=printed"), out.find("table="));
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}
