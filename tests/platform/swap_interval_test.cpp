// Choosing the swap-control extension: order, entry points that do not resolve, and SGI's missing 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/swap_interval.h"

namespace {

// The fakes record their calls here, each with its extension and interval, so a test sees which
// entry point ran and with what.
std::vector<std::string> g_calls;
const char* g_unresolved = "";

int FakeEXT(Display*, unsigned long, int interval)
{
    g_calls.push_back("EXT " + std::to_string(interval));
    return 0;
}

int FakeSGI(int interval)
{
    g_calls.push_back("SGI " + std::to_string(interval));
    return 0;
}

int FakeMESA(unsigned interval)
{
    g_calls.push_back("MESA " + std::to_string(interval));
    return 0;
}

// Stands in for the GL loader. A name that appears in g_unresolved gives null, which plays a
// driver that lists an extension but lacks its function.
void* Resolve(const char* name)
{
    if (std::string(g_unresolved).find(name) != std::string::npos)
        return nullptr;
    std::string n = name;
    if (n == "glXSwapIntervalEXT")
        return reinterpret_cast<void*>(FakeEXT);
    if (n == "glXSwapIntervalSGI")
        return reinterpret_cast<void*>(FakeSGI);
    if (n == "glXSwapIntervalMESA")
        return reinterpret_cast<void*>(FakeMESA);
    return nullptr;
}

TEST(SwapInterval, FirstListedAndResolvableExtensionWins)
{
    // The chosen number is 0 for EXT, 1 for SGI, 2 for MESA and -1 for none. The order in the list
    // does not matter: the first row names MESA first and EXT still wins.
    // "GLX_EXT_swap_control_tear" must not pass for "GLX_EXT_swap_control", so names are matched
    // whole.
    const struct {
        const char* extensions;
        const char* unresolved;
        bool sync;
        int32_t chosen;
        std::vector<std::string> calls;
    } cases[] = {
        {"GLX_MESA_swap_control GLX_SGI_swap_control GLX_EXT_swap_control", "", true, 0, {"EXT 1"}},
        {"GLX_MESA_swap_control GLX_EXT_swap_control", "", false, 0, {"EXT 0"}},
        {"GLX_MESA_swap_control GLX_SGI_swap_control", "", true, 1, {"SGI 1"}},
        {"GLX_SGI_swap_control", "", false, 1, {}}, // SGI is never given 0
        {"GLX_MESA_swap_control", "", false, 2, {"MESA 0"}},
        {"GLX_EXT_swap_control GLX_MESA_swap_control", "glXSwapIntervalEXT", true, 2, {"MESA 1"}},
        {"GLX_EXT_swap_control_tear GLX_ARB_create_context", "", true, -1, {}},
        {"", "", true, -1, {}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        g_unresolved = c.unresolved;
        testing::internal::CaptureStdout();
        // The null display and the 7 reach no X server here, as the fakes ignore both.
        int32_t chosen = SwapInterval_Apply(c.extensions, Resolve, nullptr, 7, c.sync);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(chosen, c.chosen) << c.extensions;
        EXPECT_EQ(g_calls, c.calls) << c.extensions;
        // The log line has to appear exactly when nothing was chosen. SGI with sync off makes no
        // call but still counts as chosen, so it logs no failure.
        EXPECT_EQ(log.find("Sync to vblank: Unable to switch on\n") != std::string::npos, c.chosen < 0) << log;
    }
}

} // namespace
