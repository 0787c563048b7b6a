// A small world for variable access: builtin rows with counting accessors, named user variables,
// objects with instances in a room, a struct with a prototype and a global object.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "runner/pending_instances.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"
#include "support/scoped_room.h"
#include "vm/vm_exec.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

namespace variable_test {

// Calls seen by the test accessors, reset by the fixture.
struct AccessorLog {
    int gets;
    int sets;
    ZyObjectBase* lastSelf;
    double lastSet;
};
extern AccessorLog g_Log;

// "x" reads and writes i_x of an instance; "room" reads 7 and takes any number.
bool GetX(CInstance* self, int arrayIndex, RValue* out);
bool SetX(CInstance* self, int arrayIndex, const RValue* value);
bool GetRoom(CInstance* self, int arrayIndex, RValue* out);
bool SetRoom(CInstance* self, int arrayIndex, const RValue* value);
bool GetId(CInstance* self, int arrayIndex, RValue* out);

RValue Unset();


class VariableWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A plain struct with no slot array.
    ZyObjectBase* NewStruct();
    CInstance* AddInstance(int32_t objectIndex);

    int32_t m_hp = 0;     // user ids
    int32_t m_speed = 0;
    int32_t m_missing = 0;
    int32_t m_xMember = 0; // the user id named "x"
    int32_t m_objShip = 0; // object indices; oEnemy's parent is oBase
    int32_t m_objBase = 0;
    int32_t m_objEnemy = 0;
    ScopedRoom m_room;
    std::optional<GCTestRootContainer> m_roots;
};

} // namespace variable_test
