// The ds_list builtins.
#include "core/argument_getters.h"
#include "core/rvalue.h"
#include "data/ds_builtins.h"
#include "data/ds_container.h"
#include "data/ds_tables.h"

// An empty slot inside the table does nothing; the table raises for an index outside it.
void F_DsListDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsTable_Destroy(DS_KIND_LIST, ZyGetInt32(args, 0));
}
