// The object oEnemy: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnemy_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oEnemy's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Create_0)
{
    GAME_FRAME();
}

// least real: oEnemy's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Step_0)
{
    GAME_FRAME();
}

// least real: oEnemy's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Other_10)
{
    GAME_FRAME();
}

// least real: oEnemy's Other 11 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Other_11)
{
    GAME_FRAME();
}

// least real: oEnemy's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Alarm_0)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oBullet handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oBullet)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oAutoBullet handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oAutoBullet)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oTurretBullet_L handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oTurretBullet_L)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oTurretBullet_R handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oTurretBullet_R)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oSupportStrike handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oSupportStrike)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oGrenade handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oGrenade)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision obj_starslash handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_obj_starslash)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oLaser handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oLaser)
{
    GAME_FRAME();
}

// least real: oEnemy's Collision oBlackHole handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oBlackHole)
{
    GAME_FRAME();
}
