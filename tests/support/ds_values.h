// Value makers and error capture shared by the data-structure tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_container.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "script/runtime_error.h"
#include "support/script_values.h"

namespace dstest {

inline RValue R(double x)
{
    return V_Real(x);
}

// The value a map holds under a text key, or null (also when there is no such map); the handle as
// scripts hold it.
inline const RValue* MapValue(double map, const char* key)
{
    CDS_Map* m = DsMap_Get(static_cast<int32_t>(map));
    if (!m)
        return nullptr;
    RValue k = V_String(key);
    DsMapEntry* e = m->Find(&k);
    RValue_Release(&k);
    return e ? &e->value : nullptr;
}

// The number a map holds under a text key, or -999 when it holds none there.
inline double MapReal(double map, const char* key)
{
    const RValue* v = MapValue(map, key);
    return v && RValue_Kind(v) == VALUE_REAL ? v->real : -999;
}

// What the call printed on stdout.
inline std::string Captured(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

inline RValue Bool(double x)
{
    RValue v{};
    v.real = x;
    v.kind = VALUE_BOOL;
    return v;
}

inline RValue Kind(uint32_t kind, void* ptr = nullptr, uint32_t flags = 0)
{
    RValue v{};
    v.ptr = ptr;
    v.flags = flags;
    v.kind = kind;
    return v;
}

inline RValue Undef()
{
    return Kind(VALUE_UNDEFINED);
}

inline std::string Text(const RValue& v)
{
    if (RValue_Kind(&v) != VALUE_STRING || !v.str || !v.str->text)
        return "<not text>";
    return v.str->text;
}

// The message of the script error f raised, or "" when none was raised.
template <typename F>
std::string RaisedMessage(F f)
{
    std::string message = Raised(f);
    return message == "<none>" ? "" : message;
}

// An owned object that counts its deletions.
class CountedOwned : public COwnedObject {
public:
    explicit CountedOwned(int* deaths) : m_deaths(deaths) {}
    ~CountedOwned() override { ++*m_deaths; }
    int* m_deaths;
};

inline RValue OwnedPtr(int* deaths)
{
    return Kind(VALUE_PTR, new CountedOwned(deaths), RVALUE_FLAG_OWNED);
}

// A number marked as the handle of a nested map or list.
inline RValue Marked(double index, uint32_t mark)
{
    RValue v = V_Real(index);
    v.kind |= mark;
    return v;
}

// Every test starts and ends with six empty handle tables.
struct DsTablesFixture : ::testing::Test {
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        for (int32_t kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
            DsTable* table = DsTable_OfKind(kind);
            for (int32_t i = 0; i < table->count; ++i) {
                if (table->items[i])
                    DsTable_Destroy(kind, i);
            }
            MemoryManager::Free(table->items);
            *table = DsTable{};
        }
    }
};

// The values a container shows the collector, in visiting order.
inline std::vector<RValue> Held(CDS_Container* container)
{
    std::vector<RValue> seen;
    container->VisitHeld([](RValue* v, void* context) { static_cast<std::vector<RValue>*>(context)->push_back(*v); },
                         &seen);
    return seen;
}

} // namespace dstest
