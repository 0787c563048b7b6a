// Operand sizes of the bytecode data types.
#include "script/code_tables.h"

int32_t Code_GetTypeSize(int32_t type)
{
    static const int32_t sizes[7] = {8, 4, 4, 8, 4, 4, 4};
    return type >= 0 && type < 7 ? sizes[type] : 0;
}
