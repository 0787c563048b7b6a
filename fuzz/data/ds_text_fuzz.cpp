// Feeds each input as text to the six container text readers, with and without the legacy flag; a
// binary text that reads must write, read back and write again to the same text. The arrays the
// readers made are collected after each input, so memory and speed stay flat over a long run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"

namespace {

template <typename C>
std::string WrittenText(C& container)
{
    char* text;
    container.Write(&text);
    std::string s = text ? text : "";
    if (text)
        MemoryManager::Free(text);
    return s;
}

// Array keys hash by identity, so a copy of such a map walks in another order.
bool HasArrayKey(CDS_Container* container)
{
    if (container->m_kind != DS_KIND_MAP)
        return false;
    struct Walk {
        int64_t n;
        bool found;
    } walk{0, false};
    container->VisitHeld(
        [](RValue* v, void* context) {
            Walk* w = static_cast<Walk*>(context);
            w->found |= w->n++ % 2 == 0 && RValue_Kind(v) == VALUE_ARRAY;
        },
        &walk);
    return walk.found;
}

template <typename C, typename Make>
void ReadAndRoundTrip(const char* text, bool legacy, bool binary, Make make)
{
    C* container = make();
    if (container->Read(text, legacy) && binary && !HasArrayKey(container)) {
        std::string first = WrittenText(*container);
        C* again = make();
        if (!again->Read(first.c_str(), false) || WrittenText(*again) != first)
            std::abort();
        delete again;
    }
    delete container;
}

} // namespace

// The readers' console lines would only slow the run down. The dead are freed on this thread.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GC_SetFreeMode(false);
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    bool colon = size >= 2 && t[1] == ':';
    for (bool legacy : {false, true}) {
        ReadAndRoundTrip<CDS_Stack>(t, legacy, true, [] { return new CDS_Stack(); });
        ReadAndRoundTrip<CDS_Queue>(t, legacy, true, [] { return new CDS_Queue(); });
        ReadAndRoundTrip<CDS_List>(t, legacy, true, [] { return new CDS_List(); });
        ReadAndRoundTrip<CDS_Map>(t, legacy, !colon, [] { return new CDS_Map(); });
        ReadAndRoundTrip<CDS_Priority>(t, legacy, true, [] { return new CDS_Priority(); });
        ReadAndRoundTrip<CDS_Grid>(t, legacy, true, [] { return new CDS_Grid(0, 0); });
    }
    GC_CollectAll();
    return 0;
}
