// The ds_map builtins; each holds the DsMutex for its whole run.
#include "core/argument_getters.h"
#include "core/rvalue.h"
#include "data/ds_builtins.h"
#include "data/ds_container.h"
#include "data/ds_mutex.h"
#include "data/ds_tables.h"

// An empty slot inside the table does nothing; the table raises for an index outside it.
void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsMutexGuard lock;
    DsTable_Destroy(DS_KIND_MAP, ZyGetInt32(args, 0));
}
