// The per-step update: heads under the loop modes, the element and node matrices, node reuse and
// inheritance, and what the nodes drive (game instances, sprites, nested sequences).
#include <cmath>
#include <cstring>
#include <functional>

#include "anim/anim_curve.h"
#include "core/memory_manager.h"
#include "sequence_playback_fixture.h"

namespace {

using SequencePlayback = SequencePlaybackFixture;

// Plays one step per case from a given head, direction and speed scale. The fixture's timer runs
// at 60 steps per second, so speed type 0 divides the speed by 60 (30 gives 0.5 a step), while
// type 1 adds the speed to the head as it is.
TEST_F(SequencePlayback, HeadsMoveUnderTheLoopModes)
{
    struct Case {
        const char* name;
        int32_t loopMode;
        float length, head, direction, speedScale;
        int32_t speedType;
        float speed;
        // The head and direction expected after the single step. A ping-pong turn changes the sign
        // of the direction; a loop wrap leaves it alone.
        float head1, direction1;
        // finished depends on the head's direction and not just on the clamp: reaching 0 with
        // direction -1 finishes, while reaching 0 through a negative speed scale with direction 1
        // sets neither flag. wrapped is also set by a play-once finish.
        bool finished, wrapped;
    };
    // Overshoot is carried over, not dropped. Looping from 9.5 by 1.5 gives 11, less the length 10
    // is 1. Ping-pong from 10 by 0.5 gives 10.5 and is mirrored to 9.5; from 0.5 by -1 it gives
    // -0.5 and is mirrored to 0.5.
    const Case cases[] = {
        {"frames per second at game speed 60", 0, 60, 0, 1, 1, 0, 30, 0.5f, 1, false, false},
        {"frames per step as given", 0, 60, 0, 1, 1, 1, 2, 2, 1, false, false},
        {"backward clamped at 0 finishes", 0, 60, 0.2f, -1, 1, 1, 1, 0, -1, true, true},
        {"negative speed scale clamped at 0 does not finish", 0, 60, 0.2f, 1, -1, 1, 1, 0, 1, false, false},
        {"loop reaching the length goes on at 0", 1, 10, 9.5f, 1, 1, 1, 0.5f, 0, 1, false, true},
        {"loop past the length", 1, 10, 9.5f, 1, 1, 1, 1.5f, 1, 1, false, true},
        {"ping-pong past the end turns back", 2, 10, 10, 1, 1, 1, 0.5f, 9.5f, -1, false, true},
        {"ping-pong below 0 turns forward", 2, 10, 0.5f, -1, 1, 1, 1, 0.5f, 1, false, true},
        {"ping-pong landing on the length stays there", 2, 10, 9.5f, 1, 1, 1, 0.5f, 10, -1, false, true},
        {"speed scale 0 stands", 1, 10, 3, 1, 0, 1, 1, 3, 1, false, false},
        {"loop of length 0 holds at 0", 1, 0, 0, 1, 1, 1, 1, 0, 1, false, true},
        {"ping-pong of length 0 holds at 0", 2, 0, 0, 1, 1, 1, 1, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        m_sequence->loopMode = c.loopMode;
        m_sequence->length = c.length;
        m_sequence->playbackSpeedType = c.speedType;
        m_sequence->playbackSpeed = c.speed;
        CSequenceInstance* instance = Play(0, c.head);
        // Direction and speed scale are written to the instance after Play, since Play itself sets
        // up only the sequence index, the head and a speed scale of 1.
        instance->headDirection = c.direction;
        instance->speedScale = c.speedScale;
        Update();
        EXPECT_FLOAT_EQ(instance->headPosition, c.head1) << c.name;
        EXPECT_EQ(instance->headDirection, c.direction1) << c.name;
        EXPECT_EQ(instance->finished, c.finished) << c.name;
        EXPECT_EQ(instance->wrapped, c.wrapped) << c.name;
        // The last head is the one from before the step, so it equals the starting head even in
        // the cases that clamp or wrap.
        EXPECT_EQ(instance->lastHeadPosition, c.head) << c.name;
        // The layer is emptied and made anew so that each case updates one element. An element
        // left over from an earlier case would share m_sequence and play on under the next case's
        // loop mode and length.
        CLayerManager::CleanRoomLayers(&m_room);
        m_layer = CLayerManager::AddLayer(&m_room, 0, "Sequences");
    }
}

// Follows one driven game instance from its making to its release when a play-once sequence
// reaches its end, then checks that a finished sequence instance is left alone by later updates.
TEST_F(SequencePlayback, PlayOnceFinishesReleasesItsInstancesAndIsSkippedAfter)
{
    int32_t object = Object_Add("driven");
    // The key reaches to frame 61, past the sequence length of 60, so the head at 60 is still
    // inside it. The release seen below therefore comes from finishing and not from the key
    // running out.
    CSequenceBaseTrack* track = PlaybackTrack(TRACK_INSTANCE, {{0, 61, object}});
    m_sequence->AddTrack(track);
    CSequenceInstance* instance = Play();
    Update();
    EXPECT_EQ(instance->headPosition, 0.5f);
    ASSERT_NE(instance->activeTracks, nullptr);
    CInstance* driven = InstanceIdMap_Find(instance->activeTracks->instanceId);
    ASSERT_NE(driven, nullptr);
    EXPECT_TRUE(driven->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    EXPECT_EQ(driven->m_sequenceOwner, instance);
    // With the first step this makes 120 steps of 0.5, which puts the head exactly on the length
    // of 60. The very step that finishes also clears the flag and the owner of the driven
    // instance.
    Update(119);
    EXPECT_EQ(instance->headPosition, 60.0f);
    EXPECT_TRUE(instance->finished);
    EXPECT_FALSE(driven->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    EXPECT_EQ(driven->m_sequenceOwner, nullptr);
    // Skipped from now on: a script's head change is not touched.
    instance->headPosition = 12.0f;
    Update();
    // 12 plus a step would be 12.5. The last head stays at 59.5, the value before the finishing
    // step, because a skipped instance does not have it rewritten either.
    EXPECT_EQ(instance->headPosition, 12.0f);
    EXPECT_EQ(instance->lastHeadPosition, 59.5f);
    // The evaluation path is shared global state, so each walk must leave it empty; a leftover
    // entry would make a later walk take that sequence for one already being entered.
    EXPECT_EQ(g_SequenceEvalPath.count, 0);
}

// Checks the matrix that carries sequence space to room space, first with everything neutral and
// then with origin, place, scale, angle and layer offset together.
TEST_F(SequencePlayback, ElementWorldMatrix)
{
    CSequenceInstance* instance = Play();
    (void)instance;
    Matrix w, identity;
    Matrix_Identity(&identity);
    SequenceEval_ElementMatrix(&w, m_sequence, m_element);
    // The comparison is by bytes, so the neutral case must give exact zeros and ones; even a -0.0
    // in place of 0.0 would fail.
    EXPECT_EQ(std::memcmp(&w, &identity, sizeof w), 0);

    m_sequence->xorigin = 4.0f;
    m_sequence->yorigin = 2.0f;
    m_element->x = 100.0f;
    m_element->y = 50.0f;
    m_element->xscale = 2.0f;
    m_element->angle = 90.0f;
    m_layer->x = 10.0f;
    SequenceEval_ElementMatrix(&w, m_sequence, m_element);
    // The sequence origin lands on the element's place (plus the layer offset); +x turns to -y.
    auto apply = [&w](float x, float y, float* ox, float* oy) {
        *ox = x * w.m[0] + y * w.m[4] + w.m[12];
        *oy = x * w.m[1] + y * w.m[5] + w.m[13];
    };
    float x, y;
    // The origin (4, 2) is moved to 0 before scaling and turning, so neither affects it. It lands
    // on the element's (100, 50) plus the layer's x of 10.
    apply(4.0f, 2.0f, &x, &y);
    EXPECT_NEAR(x, 110.0f, 1e-4f);
    EXPECT_NEAR(y, 50.0f, 1e-4f);
    // One unit right of the origin becomes 2 through the x scale, and the turn by 90 degrees
    // points it up the screen: y is 50 - 2 = 48 and x stays 110. Turning before scaling would give
    // a different length.
    apply(5.0f, 2.0f, &x, &y);
    EXPECT_NEAR(x, 110.0f, 1e-4f);
    EXPECT_NEAR(y, 48.0f, 1e-4f);
}

// Nodes belong to positions in the list, not to tracks: on each update the nth track that needs a
// node takes the nth node, and its track pointer is rewritten.
TEST_F(SequencePlayback, NodesAreMadeOnNeedAndReusedByPosition)
{
    CSequenceBaseTrack* first = PlaybackTrack(TRACK_GROUP);
    CSequenceBaseTrack* disabled = PlaybackTrack(TRACK_GROUP);
    CSequenceBaseTrack* real = PlaybackTrack(TRACK_REAL, {{0, 10, 1}});
    CSequenceBaseTrack* last = PlaybackTrack(TRACK_GROUP);
    disabled->AddTag(TRACK_TAG_DISABLE);
    // Walked in list order: first, disabled, real, last.
    for (CSequenceBaseTrack* t : {last, real, disabled, first})
        m_sequence->AddTrack(t);
    CSequenceInstance* instance = Play();
    Update();
    TrackEvalNode* a = instance->activeTracks;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->next, nullptr);
    EXPECT_EQ(a->track, first);
    // Neither the disabled track nor the top-level real track takes up a node, so the last track
    // comes directly after the first.
    EXPECT_EQ(a->next->track, last);
    EXPECT_EQ(a->next->next, nullptr);
    EXPECT_EQ(a->parent, nullptr);
    // Enabled again, the disabled track takes the second node and the last track gets a new third.
    disabled->disabled = false;
    // This node served the last track until now. The update below hands the same node to another
    // track, so a node pointer kept across updates says nothing about which track it stands for.
    TrackEvalNode* b = a->next;
    Update();
    EXPECT_EQ(instance->activeTracks, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->track, disabled);
    ASSERT_NE(b->next, nullptr);
    EXPECT_EQ(b->next->track, last);
    // Disabled once more: the surplus node stays.
    disabled->disabled = true;
    Update();
    EXPECT_EQ(b->track, last);
    // The list can therefore be longer than the number of tracks evaluated in this update; a
    // node's presence alone does not mean that a track was evaluated into it.
    ASSERT_NE(b->next, nullptr);
    EXPECT_EQ(g_SequenceEvalPath.count, 0);
}

// Checks how origin, position and scale make up a node's matrix, and how a parent's origin reaches
// its children.
TEST_F(SequencePlayback, NodeMatrixAndParentOrigin)
{
    CSequenceBaseTrack* parent = PlaybackTrack(TRACK_GROUP);
    ParameterTrack(parent, 16, {3, 4}); // origin
    CSequenceBaseTrack* child = PlaybackTrack(TRACK_GROUP);
    ParameterTrack(child, 14, {10, 0}); // position
    ParameterTrack(child, 15, {2, 2});  // scale
    parent->AddTrack(child);
    m_sequence->AddTrack(parent);
    CSequenceInstance* instance = Play();
    Update();
    TrackEvalNode* p = instance->activeTracks;
    TrackEvalNode* c = p->firstChild;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, p);
    // Parent: T(-3, -4).
    EXPECT_EQ(p->matrix.m[12], -3.0f);
    EXPECT_EQ(p->matrix.m[13], -4.0f);
    // Child: S(2) × T(10, 0) × T(parent origin).
    EXPECT_EQ(c->matrix.m[0], 2.0f);
    EXPECT_EQ(c->matrix.m[5], 2.0f);
    // The child's x is its position 10 plus the parent's origin 3, and its y is 0 + 4. The
    // parent's own T(-3, -4) is not multiplied in: a node's matrix is relative to its parent, and
    // once the two are combined the origin cancels out.
    EXPECT_EQ(c->matrix.m[12], 13.0f);
    EXPECT_EQ(c->matrix.m[13], 4.0f);
    // With bit 0 of the parent's traits the parent origin is left out.
    parent->traits = 1;
    instance->headPosition = 1.0f;
    Update();
    EXPECT_EQ(c->matrix.m[12], 10.0f);
    EXPECT_EQ(c->matrix.m[13], 0.0f);
}

// A child's value is combined with its parent's when both were written, and taken over from the
// parent when only the parent's was. Which of the two applies, and whether combining multiplies or
// adds, depends on the parameter.
TEST_F(SequencePlayback, ChildrenInheritTheParentsWrittenValues)
{
    struct Case {
        const char* name;
        int32_t parameter;
        float parent, child; // value written; NAN: not written
        // A pointer to member lets one loop read a different field of the node in each case.
        float TrackEvalNode::*field;
        float expected;
    };
    const Case cases[] = {
        {"gain written by both multiplies", 5, 0.5f, 0.5f, &TrackEvalNode::gain, 0.25f},
        {"gain only the parent wrote is copied", 5, 0.5f, NAN, &TrackEvalNode::gain, 0.5f},
        {"pitch multiplies", 6, 2, 3, &TrackEvalNode::pitch, 6},
        {"falloff multiplies", 7, 2, 3, &TrackEvalNode::falloff, 6},
        {"image speed multiplies", 17, 2, 3, &TrackEvalNode::imageSpeed, 6},
        {"image index adds", 18, 2, 3, &TrackEvalNode::imageIndex, 5},
        {"image index copied", 18, 2, NAN, &TrackEvalNode::imageIndex, 2},
        {"position is not inherited", 14, 7, NAN, &TrackEvalNode::posx, 0},
        {"rotation is not inherited", 8, 30, NAN, &TrackEvalNode::rotation, 0},
    };
    for (const Case& k : cases) {
        CSequence* sequence = Keep(new CSequence());
        sequence->length = 60.0f;
        // Each case replaces the sequence in slot 1. The layers were cleaned at the end of the
        // previous case, so no element is still playing the one that is replaced.
        SequenceManager_SetSequence(1, sequence);
        CSequenceBaseTrack* parent = PlaybackTrack(TRACK_GROUP);
        CSequenceBaseTrack* child = PlaybackTrack(TRACK_GROUP);
        // The same value goes into channels 0 and 1, so parameters with an x and a y get both. The
        // key is stretched from frame 0, which keeps the result independent of how far the head
        // moves.
        ParameterTrack(parent, k.parameter, {k.parent, k.parent});
        // NAN has to be tested with isnan, since it compares unequal even to itself. Leaving the
        // sub-track out is what makes the value unwritten; writing a 0 or 1 would count as
        // written.
        if (!std::isnan(k.child))
            ParameterTrack(child, k.parameter, {k.child, k.child});
        parent->AddTrack(child);
        sequence->AddTrack(parent);
        CSequenceInstance* instance = Play(1);
        Update();
        ASSERT_NE(instance->activeTracks->firstChild, nullptr) << k.name;
        EXPECT_FLOAT_EQ(instance->activeTracks->firstChild->*k.field, k.expected) << k.name;
        CLayerManager::CleanRoomLayers(&m_room);
        m_layer = CLayerManager::AddLayer(&m_room, 0, "Sequences");
    }
}

// Multiplying colours combine channel by channel when parent and child both write one. The
// additive colour, which only the parent writes here, is copied down.
TEST_F(SequencePlayback, ColourGroupsCopyMultiplyOrAdd)
{
    CSequenceBaseTrack* parent = PlaybackTrack(TRACK_GROUP);
    CSequenceBaseTrack* child = PlaybackTrack(TRACK_GROUP);
    // Builds a colour sub-track with one stretched key. The packed colour has red in the lowest
    // byte and alpha in the highest, so 0x33 is red 51 / 255 = 0.2.
    auto colour = [](CSequenceBaseTrack* owner, int32_t parameter, uint32_t packed) {
        CSequenceBaseTrack* track = Keep(SequenceTrack_New(TRACK_COLOUR));
        track->subType = parameter;
        auto* data = Keep(new CTrackKeyBase(TRACK_COLOUR));
        data->channel = 0;
        data->colour = packed;
        ChannelMap map{};
        ChannelMap_Insert(&map, 0, data);
        track->keyframes->AddKeyframe(0.0f, 1.0f, true, false, &map);
        owner->AddTrack(track);
    };
    colour(parent, 10, 0xFF0000FF); // multiply: red 1, alpha 1
    colour(child, 10, 0xFF00FFFF);  // red 1, green 1
    colour(parent, 9, 0x00000033);  // add: red 0.2
    parent->AddTrack(child);
    m_sequence->AddTrack(parent);
    CSequenceInstance* instance = Play();
    Update();
    const TrackEvalNode* c = instance->activeTracks->firstChild;
    EXPECT_FLOAT_EQ(c->colourMultiply[0], 1.0f);
    // Green is the parent's 0 times the child's 1. Had the child's value simply replaced the
    // parent's, this would be 1.
    EXPECT_FLOAT_EQ(c->colourMultiply[1], 0.0f);
    EXPECT_FLOAT_EQ(c->colourMultiply[3], 1.0f);
    EXPECT_FLOAT_EQ(c->colourAdd[0], 0.2f);
    // 0x600 is bits 9 and 10, the numbers of the two colour parameters. The child has no sub-track
    // for 9, so taking over a parent's value marks it as written in the child as well.
    EXPECT_EQ(c->writtenBits & 0x100600u, 0x100600u);
}

// An instance track keeps one game instance per key. The instance of the active key is shown and
// placed, while that of a key left behind is hidden but not destroyed.
TEST_F(SequencePlayback, InstanceTracksDriveTheActiveKeysInstance)
{
    int32_t first = Object_Add("first");
    int32_t second = Object_Add("second");
    CSequenceBaseTrack* track = PlaybackTrack(TRACK_INSTANCE, {{0, 10, first}, {10, 50, second}});
    ParameterTrack(track, 14, {5, 7});
    ParameterTrack(track, 15, {1, 1});
    ParameterTrack(track, 8, {0});
    m_sequence->AddTrack(track);
    m_sequence->playbackSpeedType = 1;
    m_sequence->playbackSpeed = 1.0f;
    CSequenceInstance* instance = Play();
    m_element->x = 100.0f;
    m_element->y = 50.0f;
    Update();
    CInstance* a = InstanceIdMap_Find(instance->activeTracks->instanceId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_object->m_index, first);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_FLAG_VISIBLE);
    // The element's place plus the track's position: 100 + 5, and 57 for y from 50 + 7. The
    // element was moved after Play, so the place is read at each update.
    EXPECT_FLOAT_EQ(a->i_x, 105.0f);
    EXPECT_FLOAT_EQ(a->i_y, 57.0f);
    // At one frame a step the head goes from 1 to 11, past frame 10 where the second key begins.
    Update(10);
    CInstance* b = InstanceIdMap_Find(instance->activeTracks->instanceId);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_FLAG_VISIBLE);
    EXPECT_FLOAT_EQ(a->i_x, 105.0f); // hidden, in its place
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_FLAG_VISIBLE);

    // A mirrored world matrix: x scale -1 and the angle less 180, unless the node's own rotation is the
    // decomposed angle, which keeps the angle and mirrors y.
    m_element->xscale = -1.0f;
    Update();
    EXPECT_FLOAT_EQ(b->i_imagescalex, -1.0f);
    EXPECT_FLOAT_EQ(b->i_imagescaley, 1.0f);
    // The mirrored x axis points to the left, which decomposes to -180 degrees, and taking off
    // another 180 gives -360. That is a full turn, so only the x scale of -1 shows.
    EXPECT_FLOAT_EQ(b->i_imageangle, -360.0f);
    m_element->xscale = 1.0f;
    m_element->yscale = -1.0f;
    // Being the last sub-track added, rotation stands at the front of the list. Turned by -180
    // with the element's y scale of -1, the world scale and turn are the same as in the case
    // above: (-1, -1) times (1, -1) is (-1, 1). Only the node's own rotation tells the two cases
    // apart.
    track->tracks->keyframes->keyframes[0]->FirstChannel()->value = -180.0f; // the rotation track
    // The value was written straight into the channel's data, so the key is touched before the
    // next update evaluates it.
    track->tracks->keyframes->keyframes[0]->Touch();
    Update();
    EXPECT_FLOAT_EQ(b->i_imagescalex, 1.0f);
    EXPECT_FLOAT_EQ(b->i_imagescaley, -1.0f);
    EXPECT_NEAR(b->i_imageangle, -180.0f, 1e-3f);
}

// A paused sequence instance lets go of its game instances and is not evaluated, except for one
// pass when its element was changed. That pass moves what it drives but not the head.
TEST_F(SequencePlayback, APausedInstanceMovedByAScriptIsUpdatedOnce)
{
    int32_t object = Object_Add("driven");
    m_sequence->AddTrack(PlaybackTrack(TRACK_INSTANCE, {{0, 60, object}}));
    CSequenceInstance* instance = Play();
    Update(2);
    CInstance* driven = InstanceIdMap_Find(instance->activeTracks->instanceId);
    ASSERT_NE(driven, nullptr);
    float head = instance->headPosition;
    instance->Pause();
    EXPECT_FALSE(driven->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    // With no change marked on the element, this update must neither move the head nor take the
    // game instance back.
    Update();
    EXPECT_EQ(instance->headPosition, head);
    EXPECT_FALSE(driven->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    // layer_sequence_x marks the element's position as changed.
    m_element->x = 40.0f;
    m_element->modifiedMask |= 0x4000;
    Update();
    EXPECT_EQ(instance->headPosition, head);
    // The pass takes the instance back although the sequence is still paused, because placing it
    // goes through the same evaluation as playing.
    EXPECT_TRUE(driven->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    EXPECT_FLOAT_EQ(driven->i_x, 40.0f);
    // Clearing the mask is what limits this to a single pass; a bit left set would have the paused
    // instance evaluated on each update.
    EXPECT_EQ(m_element->modifiedMask, 0u);
}

// The sprite comes from the key under the head, and the node's origin is the sprite's own origin
// plus the origin parameter.
TEST_F(SequencePlayback, GraphicTracksPickTheirSpriteAndOrigin)
{
    int32_t sprite = Sprite(16, 16);
    int32_t other = Sprite(0, 0);
    CSequenceBaseTrack* track =
        PlaybackTrack(TRACK_GRAPHIC, {{0, 1, sprite, true}, {20, 1, other, true}, {40, 1, sprite, true}});
    ParameterTrack(track, 16, {4, 0});
    m_sequence->AddTrack(track);
    m_sequence->playbackSpeedType = 1;
    // With speed 0 the head stays where the test puts it, so each case is evaluated at exactly its
    // own frame.
    m_sequence->playbackSpeed = 0.0f;
    CSequenceInstance* instance = Play();
    // The keys are 1 frame long but stretched, so each holds until the next begins: at 19.9 the
    // first still counts, at 20 the second takes over, and the last holds to the end.
    struct Case {
        float head;
        int32_t sprite;
    } cases[] = {{0, sprite}, {19.9f, sprite}, {20, other}, {39.9f, other}, {40, sprite}, {59, sprite}};
    for (const Case& c : cases) {
        instance->headPosition = c.head;
        Update();
        EXPECT_EQ(instance->activeTracks->spriteIndex, c.sprite) << c.head;
    }
    instance->headPosition = 0.0f;
    Update();
    // The sprite's 16 plus the parameter's 4. The node is reused between updates, so the sum has
    // to start afresh from the sprite's origin; adding to the stored value would give 24 on the
    // next update.
    EXPECT_EQ(instance->activeTracks->xorigin, 20.0f);
    EXPECT_EQ(instance->activeTracks->yorigin, 16.0f);
    Update(3); // the head stands: the origin does not grow
    EXPECT_EQ(instance->activeTracks->xorigin, 20.0f);
    EXPECT_EQ(instance->activeTracks->yorigin, 16.0f);
    // Before any key there is no sprite.
    track->keyframes->keyframes[0]->frame = 5.0f;
    instance->headPosition = 1.0f;
    Update();
    EXPECT_EQ(instance->activeTracks->spriteIndex, -1);
}

// A sequence track evaluates the tracks of the named sequence as children of its own node, at a
// head counted from the start of the key.
TEST_F(SequencePlayback, NestedSequencesPlayInsideTheirKey)
{
    CSequence* nested = Keep(new CSequence());
    nested->length = 30.0f;
    nested->playbackSpeed = 30.0f;
    SequenceManager_SetSequence(1, nested);
    CSequenceBaseTrack* inner = PlaybackTrack(TRACK_GROUP);
    nested->AddTrack(inner);
    m_sequence->AddTrack(PlaybackTrack(TRACK_SEQUENCE, {{10, 20, 1}}));
    CSequenceInstance* instance = Play(0, 15.0f);
    // A speed scale of 0 holds the outer head at 15, so the inner head is 15 - 10 = 5.
    instance->speedScale = 0.0f;
    Update();
    TrackEvalNode* node = instance->activeTracks;
    EXPECT_EQ(node->sequenceID, 1);
    EXPECT_EQ(node->nestedSequence, nested);
    ASSERT_NE(node->firstChild, nullptr);
    EXPECT_EQ(node->firstChild->track, inner);
    EXPECT_EQ(node->firstChild->lastEvaluatedHead, 5.0f);
    instance->headPosition = 35.0f;
    Update();
    // The key covers frames 10 to 30, so at 35 no sequence is shown. The child node is kept but
    // not evaluated, which is why its last evaluated head is still 5; readers have to look at
    // sequenceID before they go on to the children.
    EXPECT_EQ(node->sequenceID, -1);
    EXPECT_EQ(node->firstChild->lastEvaluatedHead, 5.0f);
}

// A sequence already on the evaluation path is not entered again; without that check the walk
// would recurse without end.
TEST_F(SequencePlayback, ASequenceShowingItselfIsNotEntered)
{
    m_sequence->AddTrack(PlaybackTrack(TRACK_SEQUENCE, {{0, 60, 0}}));
    CSequence* outer = Keep(new CSequence());
    outer->length = 60.0f;
    SequenceManager_SetSequence(1, outer);
    outer->AddTrack(PlaybackTrack(TRACK_SEQUENCE, {{0, 60, 0}}));
    CSequenceInstance* instance = Play(1);
    // Several updates show that the reused nodes do not grow one level deeper each time.
    Update(3);
    // outer shows sequence 0, which would show itself: one level only.
    TrackEvalNode* node = instance->activeTracks;
    EXPECT_EQ(node->sequenceID, 0);
    ASSERT_NE(node->firstChild, nullptr);
    // The track inside sequence 0 still gets its node, but names no sequence, because 0 is already
    // on the path at that point.
    EXPECT_EQ(node->firstChild->sequenceID, -1);
    EXPECT_EQ(node->firstChild->firstChild, nullptr);
    EXPECT_EQ(g_SequenceEvalPath.count, 0);
}

// What sequence_instance_override_object does: the sequence on the path, then the walk.
void Override(CSequenceInstance* instance, CSequence* sequence, int32_t object, int32_t replacement)
{
    // The scope has to outlive the walk, as CreateTrackInstances runs with the sequence on the
    // path. Callers find the path empty again afterwards.
    SequenceEvalPathScope scope;
    SequenceEvalPath_Push(sequence);
    instance->CreateTrackInstances(sequence->tracks, object, replacement, -1);
}

// The replacement may be an object, of which the sequence instance makes and owns an instance, or
// the id of an existing instance, which it only drives. Overriding before the first update and
// after it have different results.
TEST_F(SequencePlayback, OverridingTheObjectsOfInstanceTracks)
{
    int32_t a = Object_Add("a");
    int32_t b = Object_Add("b");
    int32_t replacement = Object_Add("replacement");
    m_sequence->AddTrack(PlaybackTrack(TRACK_INSTANCE, {{0, 60, a}}));
    m_sequence->AddTrack(PlaybackTrack(TRACK_INSTANCE, {{0, 60, b}}));
    // Lists the object of each top-level node's instance in walk order, with -1 where the id finds
    // none. The track of b was added last and so comes first.
    auto drivenObjects = [](CSequenceInstance* instance) {
        std::vector<int32_t> objects;
        for (TrackEvalNode* node = instance->activeTracks; node; node = node->next) {
            CInstance* driven = InstanceIdMap_Find(node->instanceId);
            objects.push_back(driven ? driven->i_objindex : -1);
        }
        return objects;
    };

    // Before the first update an object index replaces the matching channel's object; owned.
    CSequenceInstance* first = Play();
    Override(first, m_sequence, a, replacement);
    Update();
    EXPECT_EQ(drivenObjects(first), (std::vector<int32_t>{b, replacement}));
    // -3 overrides every channel.
    CSequenceInstance* every = Play();
    Override(every, m_sequence, -3, replacement);
    Update();
    EXPECT_EQ(drivenObjects(every), (std::vector<int32_t>{replacement, replacement}));

    // An instance id: driven but not owned, it outlives the sequence instance.
    CInstance* given = Add(b);
    int32_t givenId = given->i_id;
    CSequenceInstance* third = Play();
    Override(third, m_sequence, b, givenId);
    Update();
    EXPECT_EQ(third->activeTracks->instanceId, givenId);
    EXPECT_TRUE(given->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    // Both ids are read before the sequence instance is destroyed, since its nodes cannot be
    // relied on after that.
    int32_t ownedId = third->activeTracks->next->instanceId;
    SequenceManager_DestroyInstance(third);
    EXPECT_NE(InstanceIdMap_Find(givenId), nullptr);
    EXPECT_FALSE(given->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    CInstance* owned = InstanceIdMap_Find(ownedId);
    // Destruction may be deferred: the owned instance is either already out of the id map or still
    // in it with the destroyed flag.
    EXPECT_TRUE(!owned || (owned->m_instanceFlags & INSTANCE_FLAG_DESTROYED));

    // After the first update the owned instance of the channel goes and the channel stays empty.
    CSequenceInstance* late = Play();
    Update();
    int32_t before = late->activeTracks->next->instanceId;
    Override(late, m_sequence, a, replacement);
    CInstance* gone = InstanceIdMap_Find(before);
    EXPECT_TRUE(!gone || (gone->m_instanceFlags & INSTANCE_FLAG_DESTROYED));
    Update();
    // The key still covers the head, yet no new instance is made in the channel; -4 is the id of
    // an empty one.
    EXPECT_EQ(late->activeTracks->next->instanceId, -4);
    EXPECT_EQ(g_SequenceEvalPath.count, 0);
}

// Pausing releases every instance its tracks name, also one that another playing instance drove last;
// that one takes it back on its next evaluation.
TEST_F(SequencePlayback, PausingReleasesEveryInstanceItsTracksName)
{
    int32_t object = Object_Add("shared");
    m_sequence->AddTrack(PlaybackTrack(TRACK_INSTANCE, {{0, 60, object}}));
    CInstance* given = Add(object);
    CSequenceInstance* first = Play();
    CSequenceInstance* second = Play();
    for (CSequenceInstance* instance : {first, second})
        Override(instance, m_sequence, object, given->i_id);
    Update();
    ASSERT_TRUE(given->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    // Both sequence instances drive the same game instance, and the one evaluated last becomes its
    // owner. The test accepts either order and picks out the other one to pause.
    ASSERT_TRUE(given->m_sequenceOwner == first || given->m_sequenceOwner == second);
    CSequenceInstance* driver = static_cast<CSequenceInstance*>(given->m_sequenceOwner);
    CSequenceInstance* other = driver == first ? second : first;
    other->Pause();
    EXPECT_FALSE(given->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    EXPECT_EQ(given->m_sequenceOwner, nullptr);
    // Only the driver is evaluated here, since the other is paused and its element unchanged, so
    // the ownership can go to no one else.
    Update();
    EXPECT_TRUE(given->m_instanceFlags & INSTANCE_FLAG_IN_SEQUENCE);
    EXPECT_EQ(given->m_sequenceOwner, driver);
}

// A keyframe without the channel a reader asks for lends it the data in the first occupied slot of its
// channel map. Channels 4 then 5 go into a map that doubles to two slots on the second: 5 lies in slot 0.
TEST_F(SequencePlayback, AKeyWithoutTheAskedChannelLendsItsFirstSlot)
{
    int32_t spriteOf4 = Sprite(0, 0), spriteOf5 = Sprite(0, 0);
    auto curve = [](float value) {
        CAnimCurve* made = AnimCurveManager_NewCurve();
        auto* channel = Keep(new CAnimCurveChannel());
        CCurvePoint* points[2] = {Keep(new CCurvePoint()), Keep(new CCurvePoint())};
        // Both points have the same value, so the curve is flat and gives that value wherever the
        // head stands.
        points[0]->value = points[1]->value = value;
        points[1]->position = 1;
        channel->SetPoints(points, 2);
        made->SetChannels(&channel, 1);
        return made->index;
    };
    // One key at 0 stretched over the sequence, holding the data of channels 4 and 5, inserted so.
    auto keyOf = [](CSequenceBaseTrack* track, CTrackKeyBase* four, CTrackKeyBase* five) {
        four->channel = 4;
        five->channel = 5;
        ChannelMap map{};
        ChannelMap_Insert(&map, 4, four);
        ChannelMap_Insert(&map, 5, five);
        EXPECT_TRUE(track->keyframes->AddKeyframe(0.0f, 1.0f, true, false, &map));
    };
    auto data = [](int32_t type) { return Keep(new CTrackKeyBase(type)); };
    struct Case {
        const char* name;
        std::function<CSequenceBaseTrack*()> build; // the sequence's one track; parameter sub-tracks write its node
        std::function<float(const TrackEvalNode*)> read;
        // fromSlot0 is the expected value. fromSlot1 only appears in the failure message, to show
        // what reading the first inserted channel would have given.
        float fromSlot0, fromSlot1;
    };
    const Case cases[] = {
        {"a graphic key's sprite",
         [&] {
             CSequenceBaseTrack* track = PlaybackTrack(TRACK_GRAPHIC);
             CTrackKeyBase *four = data(TRACK_GRAPHIC), *five = data(TRACK_GRAPHIC);
             four->spriteIndex = spriteOf4;
             five->spriteIndex = spriteOf5;
             keyOf(track, four, five);
             return track;
         },
         [](const TrackEvalNode* node) { return float(node->spriteIndex); }, float(spriteOf5), float(spriteOf4)},
        {"a colour multiplier's rows, each borrowing the stored colour",
         [&] {
             CSequenceBaseTrack* group = PlaybackTrack(TRACK_GROUP);
             CSequenceBaseTrack* colour = Keep(SequenceTrack_New(TRACK_COLOUR));
             colour->subType = 10;
             CTrackKeyBase *four = data(TRACK_COLOUR), *five = data(TRACK_COLOUR);
             four->colour = 0xFF0000FF; // red
             five->colour = 0xFFFF0000; // blue
             keyOf(colour, four, five);
             group->AddTrack(colour);
             return group;
         },
         [](const TrackEvalNode* node) { return node->colourMultiply[2]; }, 1.0f, 0.0f},
        {"a real position row, borrowing the channel's curve",
         [&] {
             CSequenceBaseTrack* group = PlaybackTrack(TRACK_GROUP);
             CSequenceBaseTrack* position = Keep(SequenceTrack_New(TRACK_REAL));
             position->subType = 14;
             CTrackKeyBase *four = data(TRACK_REAL), *five = data(TRACK_REAL);
             four->curveIndex = curve(40);
             five->curveIndex = curve(50);
             keyOf(position, four, five);
             group->AddTrack(position);
             // Position x is asked for on channel 0, which the key lacks, so the curve is borrowed
             // from channel 5: 50 and not 40.
             return group;
         },
         [](const TrackEvalNode* node) { return node->posx; }, 50.0f, 40.0f},
    };
    for (const Case& c : cases) {
        CSequence* sequence = Keep(new CSequence());
        sequence->length = 60.0f;
        SequenceManager_SetSequence(1, sequence);
        sequence->AddTrack(c.build());
        CSequenceInstance* instance = Play(1);
        Update();
        ASSERT_NE(instance->activeTracks, nullptr) << c.name; // the one track's node
        EXPECT_EQ(c.read(instance->activeTracks), c.fromSlot0) << c.name << ": not " << c.fromSlot1 << ", the first inserted";
        CLayerManager::CleanRoomLayers(&m_room);
        m_layer = CLayerManager::AddLayer(&m_room, 0, "Sequences");
    }
}

// Checks the key range that a head movement passes over, given the new head, the last head, the
// direction and the scale.
TEST_F(SequencePlayback, FindTrackKeysForDrawing)
{
    CSequenceBaseTrack* track = PlaybackTrack(TRACK_GRAPHIC, {{0, 5}, {10, 5}, {20, 5}});
    int32_t first[2], last[2];
    EXPECT_FALSE(SequenceEval_FindTrackKeys(nullptr, m_sequence, first, last, 1, 0, 1, 1));
    EXPECT_FALSE(SequenceEval_FindTrackKeys(track, nullptr, first, last, 1, 0, 1, 1));
    // The head went from 2, inside the first key, to 22, inside the third, so the range is 0 to 2.
    // The arrays start uninitialised, hence the asserts before they are read.
    ASSERT_TRUE(SequenceEval_FindTrackKeys(track, m_sequence, first, last, 22, 2, 1, 1));
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(last[0], 2);
    // A negative scale searches against the direction.
    ASSERT_TRUE(SequenceEval_FindTrackKeys(track, m_sequence, first, last, 2, 22, 1, -1));
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(last[0], 0);
}

} // namespace

#if VANTREL_CHECKED_HEAP
namespace {

// Once nodes, driven instances and path storage exist, further updates must reuse them and request
// no memory.
TEST_F(SequencePlayback, ASteadyUpdateAllocatesNothing)
{
    int32_t object = Object_Add("driven");
    CSequenceBaseTrack* graphic = PlaybackTrack(TRACK_GRAPHIC, {{0, 60, Sprite(1, 1)}});
    ParameterTrack(graphic, 14, {1, 2});
    ParameterTrack(graphic, 15, {1, 1});
    m_sequence->AddTrack(graphic);
    m_sequence->AddTrack(PlaybackTrack(TRACK_INSTANCE, {{0, 60, object}}));
    m_sequence->loopMode = SEQUENCE_LOOP_REPEAT;
    // Ten elements share the sequence with heads from 0 to 9. In 23 steps of 0.5 the furthest
    // reaches 20.5, so no head wraps or leaves its 60-frame key while requests are counted.
    for (int i = 0; i < 10; i++)
        Play(0, float(i));
    Update(3); // nodes, instances and path storage made
    int64_t before = MemoryManager::ThreadRequestCount();
    Update(20);
    EXPECT_EQ(MemoryManager::ThreadRequestCount(), before);
}

} // namespace
#endif
