// A running room with the layer builtins registered, called by name through the builtin call path,
// and a table form for their results, raised errors and console lines.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_state.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room_setup.h"
#include "script/builtin_table.h"
#include "support/room_fixture.h"
#include "support/builtin_calls.h"

// One call: its arguments and what it must give. `raised` is the runtime error's message (null for
// none); `printed` is the console output (empty for none).
struct LayerCase {
    const char* name;
    std::vector<RValue> args;
    double result;
    const char* raised = nullptr;
    std::string printed = "";
};

class LayerBuiltinsFixture : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_savedFormat = GameData_NewFormat;
        GameData_NewFormat = true;
        CLayerManager::InitPools();
        Layer_RegisterFunctions();
        m_object = Object_Add("thing");
    }
    void TearDown() override
    {
        Layer_SetTargetRoomIndex(-1);
        Release(Call("layer_force_draw_depth", {V_Real(0), V_Real(0)}));
        CLayerManager::CleanRoomLayers(&m_room);
        Code_Function_Free();
        RoomFixture::TearDown();
        GameData_NewFormat = m_savedFormat;
    }

    static void Release(RValue v) { RValue_Release(&v); }

    // The arguments are released after the call; the caller releases the result.
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return Builtin_Call(name, std::move(args), self);
    }
    double Real(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << name;
        double value = result.real;
        RValue_Release(&result);
        return value;
    }
    // The reals of an array result.
    std::vector<double> Reals(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        std::vector<double> out;
        EXPECT_EQ(RValue_Kind(&result), VALUE_ARRAY) << name;
        if (RValue_Kind(&result) == VALUE_ARRAY)
            for (int32_t i = 0; i < RefDynamicArrayOfRValue::Length(result.arr); i++)
                out.push_back(RefDynamicArrayOfRValue::ElementAt(result.arr, i)->real);
        RValue_Release(&result);
        return out;
    }
    std::string Error(const char* name, std::vector<RValue> args)
    {
        return Raised([&] { Release(Call(name, std::move(args))); });
    }
    // Runs each case: the console output, then either the raised message or a real result.
    void Check(std::vector<LayerCase>& cases)
    {
        for (LayerCase& c : cases) {
            std::string raised = "<none>";
            double result = 0;
            uint32_t kind = VALUE_REAL;
            testing::internal::CaptureStdout();
            try {
                RValue r = Call(c.name, std::move(c.args));
                kind = RValue_Kind(&r);
                result = r.real;
                RValue_Release(&r);
            } catch (const ZyQSLException& e) {
                raised = Raised_Message(e);
            }
            std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed, c.printed) << c.name;
            if (c.raised) {
                EXPECT_EQ(raised, c.raised) << c.name;
                continue;
            }
            EXPECT_EQ(raised, "<none>") << c.name;
            EXPECT_EQ(kind, VALUE_REAL) << c.name;
            EXPECT_EQ(result, c.result) << c.name;
        }
    }

    // An instance of the room on the layer through its element.
    CInstance* OnLayer(CLayer* layer, int32_t object = -1)
    {
        CInstance* instance = Add(object < 0 ? m_object : object);
        CLayerManager::RemoveInstance(&m_room, instance); // off the dynamic layer the room gave it
        CLayerManager::AddInstanceToLayer(&m_room, layer, instance);
        return instance;
    }
    template <typename Element>
    Element* ElementOf(double id)
    {
        return static_cast<Element*>(CLayerManager::GetElementFromID(&m_room, int32_t(id)));
    }

    int32_t m_object = 0;
    bool m_savedFormat = false;
};
