// The system information map under a real GL context: the three driver strings are the context's own.
#include <gtest/gtest.h>

#include <string>

#include "data/ds_map.h"
#include "data/ds_native.h"
#include "gpu/gl_api.h"
#include "platform/platform_hooks.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

// The bracketed texts tell a missing map from a missing or non-string entry in the failure output.
// The key is released before the entry is read, as the entry belongs to the map.
std::string MapText(int32_t handle, const char* key)
{
    CDS_Map* map = DsMap_Get(handle);
    if (!map)
        return "<no map>";
    RValue name = V_String(key);
    DsMapEntry* entry = map->Find(&name);
    RValue_Release(&name);
    return entry && RValue_Kind(&entry->value) == VALUE_STRING ? V_Text(entry->value) : "<missing>";
}

using OSInfoGL = GLWindowTest;

TEST_F(OSInfoGL, TheDriverStringsAreTheCurrentContexts)
{
    int32_t map = Platform_CreateOSInfoMap();
    const struct {
        const char* key;
        GLenum name;
    } rows[] = {{"gl_vendor_string", GL_VENDOR}, {"gl_renderer_string", GL_RENDERER}, {"gl_version_string", GL_VERSION}};
    for (const auto& row : rows) {
        // glGetString answers for the current context, so the comparison has to run while the
        // fixture's context is current.
        std::string expected = reinterpret_cast<const char*>(glGetString(row.name));
        // Without this, two empty strings would compare equal and the test would prove nothing.
        EXPECT_FALSE(expected.empty()) << row.key;
        EXPECT_EQ(MapText(map, row.key), expected) << row.key;
    }
    DsMap_Destroy(map);
}

} // namespace
