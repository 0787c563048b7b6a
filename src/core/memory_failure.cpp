// The failure hook of the running game: apart from the allocator, which stands below runtime errors.
#include "core/memory_manager.h"

#include "core/rvalue.h"

void MemoryManager_ReportFailure(const char* message, int code)
{
    (void)code;
    RaiseErrorText(message);
}
