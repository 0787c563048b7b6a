// Evaluation nodes as scripts see them: the matrix rebuilt by the transform setters, the matrix and
// colour arrays with their index checks, the asset rows by track kind, and script overrides that the
// next evaluation replaces.
#include <string>
#include <vector>

#include "core/array.h"
#include "core/gc.h"
#include "core/support.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "sequence_playback_fixture.h"

namespace {

constexpr int32_t NO_INDEX = INT32_MIN;

class EvalNodeProperties : public SequencePlaybackFixture {
protected:
    // The output is set to unset before the lookup, so a read that raises cannot pass off an
    // earlier read's value as its own.
    std::string Read(const char* name, int32_t index, RValue* out)
    {
        *out = V_Kind(VALUE_UNSET);
        return Raised([&] { Variable_GetFromObject(m_node, Code_Variable_FindOrAddMember(name), index, out, false, false); });
    }
    double Number(const char* name, int32_t index = NO_INDEX)
    {
        RValue v;
        EXPECT_EQ(Read(name, index, &v), "<none>") << name;
        return v.real;
    }
    // The elements are copied out before the array is released. A value that is no array gives an
    // empty list.
    std::vector<double> Numbers(const char* name)
    {
        RValue v;
        EXPECT_EQ(Read(name, NO_INDEX, &v), "<none>") << name;
        std::vector<double> out;
        if (RValue_Kind(&v) == VALUE_ARRAY)
            for (int32_t i = 0; i < v.arr->m_length; i++)
                out.push_back(v.arr->m_items[i].real);
        RValue_Release(&v);
        return out;
    }
    // Takes over the value and releases it after the write, so a test that builds an array hands
    // it in and does not release it again.
    std::string Write(const char* name, int32_t index, RValue value)
    {
        GCLocalRoot keepValue(&value); // as the caller's stack slot would hold it
        std::string raised =
            Raised([&] { Variable_SetOnObject(m_node, Code_Variable_FindOrAddMember(name), index, &value); });
        RValue_Release(&value);
        return raised;
    }
    TrackEvalNode* m_node = nullptr;
};

TEST_F(EvalNodeProperties, TransformSettersRebuildTheMatrix)
{
    m_node = Keep(new TrackEvalNode());
    EXPECT_STREQ(m_node->m_className, "SequenceEvalNode");
    EXPECT_EQ(m_node->m_objectKind, SEQUENCE_KIND_EVAL_NODE);
    EXPECT_EQ(Number("width"), 0.0);
    for (const char* name : {"scalex", "scaley"})
        EXPECT_EQ(Write(name, NO_INDEX, V_Real(2)), "<none>");
    for (const char* name : {"xorigin", "yorigin"})
        EXPECT_EQ(Write(name, NO_INDEX, V_Real(1)), "<none>");
    // The scale writes leave no bit here. Of the two low bits, 0x01 belongs to xorigin, as the
    // last test shows.
    EXPECT_EQ(m_node->overrideBits, 0x03u);
    EXPECT_EQ(Write("posx", NO_INDEX, V_Real(10)), "<none>");
    EXPECT_EQ(Number("matrix", 0), 2.0);
    EXPECT_EQ(Number("matrix", 5), 2.0);
    // The translation is the position minus the scaled origin: 10 - 1 * 2 = 8 for x and 0 - 1 * 2
    // = -2 for y.
    EXPECT_EQ(Number("matrix", 12), 8.0);
    EXPECT_EQ(Number("matrix", 13), -2.0);
    RValue v;
    EXPECT_EQ(Read("posx", 0, &v), "trying to index a property which is not an array");
    EXPECT_EQ(Read("matrix", 16, &v), "trying to access index 16 from an array with 16 elements");
    EXPECT_EQ(Write("matrix", 16, V_Real(1)), "Trying to access index 16 from an array with 16 elements");
    // Neither the single transform writes nor the refused matrix write count as written; a whole
    // matrix does, below.
    EXPECT_EQ(m_node->writtenBits, 0u);
    RValue sixteen;
    ZyCreateArray(&sixteen, 16, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 3.0, 4.0, 0.0, 1.0);
    EXPECT_EQ(Write("matrix", NO_INDEX, sixteen), "<none>");
    EXPECT_EQ(m_node->writtenBits, 0x8C100u);
    EXPECT_EQ(Numbers("matrix")[12], 3.0);
    RValue three;
    ZyCreateArray(&three, 3, 1.0, 1.0, 1.0);
    EXPECT_EQ(Write("matrix", NO_INDEX, three), "Invalid array passed to matrix property");
}

TEST_F(EvalNodeProperties, ColoursReadAsAlphaRedGreenBlue)
{
    m_node = Keep(new TrackEvalNode());
    // In a plain number red is the low byte: 255 is red, 65280 (0xFF00) green, and 4278190335
    // (0xFF0000FF) red with full alpha.
    struct Case {
        double written;
        std::vector<double> read;
    } cases[] = {
        {255, {0, 1, 0, 0}},
        {65280, {0, 0, 1, 0}},
        {4278190335.0, {1, 1, 0, 0}}, // an alpha byte from 0x80 up keeps its colour
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write("colormultiply", NO_INDEX, V_Real(c.written)), "<none>");
        EXPECT_EQ(Numbers("colourmultiply"), c.read) << c.written;
    }
    EXPECT_EQ(m_node->writtenBits, 0x100400u);
    RValue three;
    ZyCreateArray(&three, 3, 1.0, 1.0, 1.0);
    EXPECT_EQ(Write("colormultiply", NO_INDEX, three), "Invalid array passed to colorMultiply property");
    RValue four;
    ZyCreateArray(&four, 4, 0.5, 1.0, 1.0, 1.0);
    EXPECT_EQ(Write("coloradd", NO_INDEX, four), "<none>");
    EXPECT_EQ(Number("colouradd", 0), 0.5);
    // Scripts see alpha first but the field holds it last, so script element 0 lands in
    // colourAdd[3].
    EXPECT_EQ(m_node->colourAdd[3], 0.5f);
    // The add colour brings in 0x200 beside the 0x100400 that the multiply colour left.
    EXPECT_EQ(m_node->writtenBits, 0x100600u);
    RValue v;
    EXPECT_EQ(Read("coloradd", 4, &v), "trying to access index 4 from an array with 4 elements");
    EXPECT_EQ(Write("coloradd", -1, V_Real(1)), "Trying to access index -1 from an array with 4 elements");
}

TEST_F(EvalNodeProperties, AssetRowsFollowTheTrackKindAndEvaluationOverwritesOverrides)
{
    int32_t sprite = Sprite(3, 0);
    CSequenceBaseTrack* graphic = PlaybackTrack(TRACK_GRAPHIC, {{0, 60, sprite}});
    CSequenceBaseTrack* child = PlaybackTrack(TRACK_GROUP);
    graphic->AddTrack(child);
    m_sequence->AddTrack(graphic);
    CSequenceInstance* instance = Play();
    Update();
    m_node = instance->activeTracks;
    // A graphic track fills the sprite row; the rows of other kinds read as nothing, which is -4
    // for an instance and -1 for the others.
    EXPECT_EQ(Number("instanceID"), -4.0);
    EXPECT_EQ(Number("spriteIndex"), double(sprite));
    EXPECT_EQ(Number("sequenceID"), -1.0);
    EXPECT_EQ(Number("soundIndex"), -1.0);
    RValue v;
    EXPECT_EQ(Read("track", NO_INDEX, &v), "<none>");
    EXPECT_EQ(v.obj, graphic);
    EXPECT_EQ(Read("parent", NO_INDEX, &v), "<none>");
    // A top-level node has no parent object to hand out, so the property is the number -1.
    EXPECT_EQ(v.real, -1.0);
    EXPECT_EQ(Read("activeTracks", 0, &v), "<none>");
    EXPECT_EQ(v.obj, m_node->firstChild);
    EXPECT_EQ(Read("activeTracks", 1, &v), "trying to access index 1 from an array with 1 elements");

    EXPECT_EQ(Number("xorigin"), 3.0);
    EXPECT_EQ(Write("xorigin", NO_INDEX, V_Real(7)), "<none>");
    EXPECT_TRUE(m_node->overrideBits & 0x01);
    // The setter rebuilds the matrix at once, without an update: position 0 minus origin 7 at
    // scale 1.
    EXPECT_EQ(m_node->matrix.m[12], -7.0f);
    Update(); // the head moved: the track's evaluation writes the node again
    EXPECT_EQ(Number("xorigin"), 3.0);
    EXPECT_FALSE(m_node->overrideBits & 0x01);
}

} // namespace
