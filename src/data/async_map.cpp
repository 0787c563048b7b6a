// Destroying a result map only while its slot holds the same map.
#include "data/async_post.h"

#include "data/ds_container.h"
#include "data/ds_native.h"

uint64_t AsyncMap_Serial(int32_t map)
{
    DsMutexGuard lock;
    const CDS_Container* container = DsTable_Get(&g_DsMaps, map);
    return container ? container->m_serial : 0;
}

void AsyncMap_DestroyIfSame(int32_t map, uint64_t serial)
{
    DsMutexGuard lock;
    if (serial != 0 && AsyncMap_Serial(map) == serial)
        DsTable_Destroy(DS_KIND_MAP, map);
}
