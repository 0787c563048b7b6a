// An instance's image index, which keeps the head of its sprite's own sequence at the frame. The setter
// is a member of the instance, declared with it below this floor, and called there when a new sprite
// resets the index; its body reads the sequence's frame keys, which live here.
#include "instance/instance.h"

#include "anim/sequence.h"
#include "sprite/sprite_table.h"

void CInstance::SetImageIndex(float value)
{
    // A sprite that its own sequence animates keeps the head at the frame.
    const CSprite* sprite = Sprite_Data(i_spriteindex);
    if (sprite && sprite->m_sequence) [[unlikely]]
        sprite->m_sequence->HeadAtImage(value, sprite->m_frameCount, &i_sequencepos);
    i_imageindex = value;
}
