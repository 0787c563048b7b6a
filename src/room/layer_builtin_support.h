// What every layer builtin shares: its result, its wrong-count error, and finding the room, the layer
// and the element its arguments name.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "room/layer_manager.h"
#include "room_record/layer.h"
#include "room_record/room.h"

class CInstance;
class CRoom;

inline void LayerBuiltin_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The name of the builtin being called, for the messages built from it.
const char* LayerBuiltin_Name();
// Raises "<name>() - wrong number of arguments" with the called builtin's name.
void LayerBuiltin_WrongCount();

// The layer builtins' target room index (-1: the running room); read inline by the element lookups.
extern int32_t g_LayerTargetRoomIndex;

// The common case inline: a number argument. Anything else takes the general conversion.
inline int32_t LayerBuiltin_Int(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.kind == VALUE_REAL && v.real > -2147483649.0 && v.real < 2147483648.0)
        return static_cast<int32_t>(v.real);
    return ZyGetInt32(args, index);
}

inline float LayerBuiltin_Float(const RValue* args, int index)
{
    const RValue& v = args[index];
    return v.kind == VALUE_REAL ? static_cast<float>(v.real) : ZyGetFloat(args, index);
}

inline CRoom* LayerBuiltin_TargetRoom()
{
    return g_LayerTargetRoomIndex == -1 ? g_RunRoom : CLayerManager::GetTargetRoom();
}

// The element of argument 0 in the target room, when it is of the kind; null otherwise.
inline CLayerElementBase* LayerBuiltin_Element(const RValue* args, uint32_t kind)
{
    CRoom* room = LayerBuiltin_TargetRoom();
    if (!room)
        return nullptr;
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, LayerBuiltin_Int(args, 0));
    return element && element->kind == kind ? element : nullptr;
}

template <typename Element>
Element* LayerBuiltin_ElementOf(const RValue* args, uint32_t kind)
{
    return static_cast<Element*>(LayerBuiltin_Element(args, kind));
}

// The first element of the layer with the id; null for none.
CLayerElementBase* LayerBuiltin_FirstWithId(const CLayer* layer, int32_t id);

// The element's id, or -1 when it could not be added.
int32_t LayerBuiltin_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element);

// The registration of each group, in the family's order.
void LayerGeneral_RegisterFunctions();
void LayerQuery_RegisterFunctions();
void LayerGeneral_RegisterBackgroundQueries();
void LayerBackground_RegisterFunctions();
void LayerSprite_RegisterFunctions();
void LayerTile_RegisterFunctions();
void LayerQuery_RegisterInstanceQuery();
void LayerSequence_RegisterFunctions();

uint32_t LayerBuiltin_ReadColour(const RValue* args, int index);

enum LayerCountMessage : int {
    LAYER_COUNT_PLAIN = 0,  // name() - wrong number of arguments
    LAYER_COUNT_QUOTED = 1, // "name"() - wrong number of arguments
};

void LayerBuiltin_WrongCountAs(LayerCountMessage style);

// A setter of one field of an element kind: the result stays -1; the value is read only once the
// element is found.
template <typename Element, uint32_t Kind, typename Field, Field Element::*Member,
          Field (*Read)(const RValue*, int), LayerCountMessage Style = LAYER_COUNT_PLAIN>
void LayerBuiltin_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCountAs(Style);
    if (Element* element = LayerBuiltin_ElementOf<Element>(args, Kind))
        element->*Member = Read(args, 1);
}

// A getter of one field: after a good count the result is the missing value unless the element is found.
template <typename Element, uint32_t Kind, typename Field, Field Element::*Member, int Missing,
          LayerCountMessage Style = LAYER_COUNT_PLAIN>
void LayerBuiltin_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        LayerBuiltin_Real(result, -1.0);
        return LayerBuiltin_WrongCountAs(Style);
    }
    Element* element = LayerBuiltin_ElementOf<Element>(args, Kind);
    LayerBuiltin_Real(result, element ? static_cast<double>(element->*Member) : Missing);
}

// The destroy builtin of every element family.
void LayerBuiltin_Destroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
