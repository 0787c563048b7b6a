// The failure hook the running game installs: a failed request becomes a script runtime error.
#include "core/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/script_values.h"

namespace {

// Both sizes requested below lie above 4 GiB and fail at once, without using up real memory, while
// ordinary requests still reach malloc.
void* RefuseHugeAlloc(size_t size)
{
    return size >= (size_t(1) << 32) ? nullptr : std::malloc(size);
}

TEST(MemoryFailure, FailedRequestsRaiseTheirMessage)
{
    MemoryManager::SetSystemHeap(RefuseHugeAlloc, nullptr);
    MemoryManager::SetFailureHook(MemoryManager_ReportFailure);
    void* block = MemoryManager::Alloc(1000, __FILE__, __LINE__, false);
    // A failed request also prints to stdout, which is caught here to keep the test output clear.
    testing::internal::CaptureStdout();
    std::string allocRaised = Raised([] { MemoryManager::Alloc(5000000000ull, __FILE__, __LINE__, false); });
    std::string resizeRaised = Raised([&] { MemoryManager::ReAlloc(block, 6000000000ull, __FILE__, __LINE__); });
    testing::internal::GetCapturedStdout();
    // Hook and heap are shared by the whole process, so both are put back before the checks.
    MemoryManager::SetFailureHook(MemoryManager::EndProcess);
    MemoryManager::SetSystemHeap(nullptr, nullptr);
    EXPECT_EQ(allocRaised, "Memory allocation failed: Attempting to allocate 5000000000 bytes\n");
    EXPECT_EQ(resizeRaised, "Memory allocation failed: Attempting to allocate 6000000000 bytes\n");
    // The failed resize left the block with its owner, who still has to free it.
    MemoryManager::Free(block);
}

} // namespace
