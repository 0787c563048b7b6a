// Virtual-key builtins: handles as slot numbers plus one, reuse, a full table, bad handles, visibility.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/rvalue.h"
#include "net/net_setup.h"
#include "platform/virtual_keys.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

class VirtualKeyBuiltins : public ::testing::Test {
protected:
    void SetUp() override { PlatformServices_RegisterFunctions(); }
    void TearDown() override
    {
        Code_Function_Free();
        VirtualKey_FreeAll();
    }
    static double Call(const char* name, std::initializer_list<double> values, std::string* raised = nullptr)
    {
        std::vector<RValue> args;
        for (double v : values)
            args.push_back(V_Real(v));
        RValue result;
        std::string message = Builtin_Try(&result, name, std::move(args));
        if (raised)
            *raised = message;
        return result.real;
    }
    static double Add(double x = 10, double y = 20, double w = 30, double h = 40) { return Call("virtual_key_add", {x, y, w, h, 65}); }
};

TEST_F(VirtualKeyBuiltins, HandlesAreReusedAndRunOut)
{
    EXPECT_EQ(Add(), 1);
    EXPECT_EQ(Call("Ombi_AddVirtualKey", {0, 0, 1, 1, 66}), 2);
    Call("virtual_key_delete", {1});
    EXPECT_EQ(Add(), 1);
    for (int i = 3; i <= VIRTUAL_KEY_COUNT; i++)
        ASSERT_EQ(Add(), i);
    EXPECT_EQ(Add(), -1);
}

TEST_F(VirtualKeyBuiltins, NewKeysAreHiddenAndHoldTheirRectangle)
{
    double handle = Add(10, 20, 30, 40);
    const VirtualKey& key = VirtualKeyTable[static_cast<int>(handle) - 1];
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE);
    EXPECT_EQ(key.right, 40);
    EXPECT_EQ(key.bottom, 60);
    EXPECT_EQ(key.key, 65);
    Call("virtual_key_show", {handle});
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_VISIBLE);
    Call("Ombi_HideVirtualKey", {handle});
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE);
    // Edges that would pass the 32-bit range stop at its ends.
    const VirtualKey& far = VirtualKeyTable[static_cast<int>(Add(2147483000.0, -2147483000.0, 1000, -1000)) - 1];
    EXPECT_EQ(far.right, INT32_MAX);
    EXPECT_EQ(far.bottom, INT32_MIN);
}

// A slot freed by a key the options file defined keeps its texture place and button until it is
// claimed again: the claim starts it without either.
TEST_F(VirtualKeyBuiltins, AClaimedSlotStartsWithoutTouchPlaceOrButton)
{
    VirtualKeyTable[0] = VirtualKey{0, 0, 1, 2, 3, 4, 2, 2, {7, 8}, 9, 2};
    ASSERT_EQ(Add(10, 20, 30, 40), 1);
    const VirtualKey& key = VirtualKeyTable[0];
    EXPECT_EQ(key.touch[0], 0);
    EXPECT_EQ(key.touch[1], 0);
    EXPECT_EQ(key.button, 0);
    EXPECT_EQ(key.slot, 0);
    EXPECT_EQ(key.key, 65);
}

TEST_F(VirtualKeyBuiltins, HandlesOutsideTheTableRaise)
{
    for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"})
        for (double handle : {0.0, 129.0, -1.0}) {
            std::string raised;
            Call(name, {handle}, &raised);
            EXPECT_EQ(raised, "Illegal virtual key handle") << name << " " << handle;
        }
    std::string raised;
    Call("virtual_key_show", {128}, &raised);  // a free slot may be shown
    EXPECT_EQ(raised, "<none>");
}

} // namespace
