// The signpost: its layout from the glyphs at each zoom, edit mode and the caret's blink, picking,
// the signs-and-labels switch, and its stored record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "occupants/props/prop_world.h"
#include "occupants/signs/sign_text_cap.h"
#include "occupants/signs/sign_view.h"
#include "occupants/signs/signpost_layout.h"
#include "occupants/signs/vx9_signpost_occupant.h"
#include "util/io/jn_mem_stream.h"

namespace {

TEST(SignpostLayout, PixelLengthsScaleByZoomAndGlyphsSpanTheTextHeight) {
    const std::vector<VX9SignGlyph> glyphs = {{10, 20, {0, 0, 0.5f, 1}}, {6, 12, {0.5f, 0, 1, 0.5f}}};
    struct Row {
        uint32 zoom;
        float scale;
    } rows[] = {{0, 0.5f}, {2, 1.0f}, {4, 2.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.zoom);
        VX9SignpostLayout l;
        VX9LayOutSignpost(glyphs, false, r.zoom, 1.0f, l);
        const float s = r.scale;
        EXPECT_FLOAT_EQ(l.textRight - l.textLeft, 16 * s); // the sum of the glyph widths
        EXPECT_FLOAT_EQ(l.textTop - l.textBottom, 20 * s); // the tallest glyph
        EXPECT_FLOAT_EQ(l.boardTop, (8 + 64 + 2 * 8 + 20) * s);
        EXPECT_FLOAT_EQ(l.frame[9][1].y, 0.0f); // the foot stands on the ground
        ASSERT_EQ(l.glyphs.size(), 8u);
        for (const VX9SignVertex& v : l.glyphs)
            EXPECT_TRUE(v.y == l.textTop || v.y == l.textBottom);
        EXPECT_FLOAT_EQ(l.glyphs[4].x, l.textLeft + 10 * s);
        EXPECT_FLOAT_EQ(l.glyphs[7].x, l.textRight);
        EXPECT_EQ(l.glyphs[5].v, 0.5f); // the second glyph's bottom texture line
        EXPECT_FALSE(l.hasCaret);
    }
    // Edit mode: 4 pixels more, and a caret 2 pixels (not scaled) after the text, 2 pixels wide
    // (scaled).
    VX9SignpostLayout l;
    VX9LayOutSignpost(glyphs, true, 4, 1.0f, l);
    EXPECT_FLOAT_EQ(l.textRight - l.textLeft, 20 * 2.0f);
    ASSERT_TRUE(l.hasCaret);
    EXPECT_FLOAT_EQ(l.caretLeft, l.textLeft + 16 * 2.0f + 2.0f);
    EXPECT_FLOAT_EQ(l.caretRight - l.caretLeft, 4.0f);
    // An empty sign: 1 by 24 pixels, 4 by 24 while typed.
    VX9LayOutSignpost({}, false, 2, 1.0f, l);
    EXPECT_FLOAT_EQ(l.textRight - l.textLeft, 1.0f);
    EXPECT_FLOAT_EQ(l.textTop - l.textBottom, 24.0f);
    VX9LayOutSignpost({}, true, 2, 1.0f, l);
    EXPECT_FLOAT_EQ(l.textRight - l.textLeft, 4.0f);
    // The side edges take the edge textures a quarter turned.
    EXPECT_EQ(l.frame[6][0].u, 1.0f);
    EXPECT_EQ(l.frame[6][0].v, 0.0f);
    EXPECT_EQ(l.frame[4][0].u, 0.0f);
}

class Signpost : public proptest::PropWorld {
protected:
    cJNAutoRefCount<cVX9SignpostOccupant> Sign(const float at[3]) {
        cJNAutoRefCount<cVX9SignpostOccupant> sign(new cVX9SignpostOccupant);
        sign->SetPosition(at);
        sign->Init();
        return sign;
    }
};

TEST_F(Signpost, SameTextDoesNotRebuildAndEditModeBlinksTheCaret) {
    const float at[3] = {50, 0, 60};
    auto sign = Sign(at);
    const uint32 built = sign->Rebuilds();
    sign->SetText(cJNString(""));
    EXPECT_EQ(sign->Rebuilds(), built + 1); // the same empty text rebuilds
    sign->SetText(cJNString("Park"));
    EXPECT_EQ(sign->Rebuilds(), built + 2);
    sign->SetText(cJNString("Park"));
    EXPECT_EQ(sign->Rebuilds(), built + 2);

    sign->SetEditMode(true);
    EXPECT_TRUE(sign->IsDynamic());
    EXPECT_TRUE(sign->IsCaretOn());
    EXPECT_TRUE(ticks->IsRegistered(sign.get()));
    for (int i = 0; i < 29; ++i)
        ticks->Tick(16.667f); // 483 ms
    EXPECT_TRUE(sign->IsCaretOn());
    ticks->Tick(16.667f); // 500.01 ms: the microseconds add up to the blink
    EXPECT_FALSE(sign->IsCaretOn());
    // Leaving dynamic mode while typing ends the typing.
    sign->SetDynamic(false);
    EXPECT_FALSE(sign->IsEditing());
    EXPECT_FALSE(ticks->IsRegistered(sign.get()));
    sign->Shutdown();

    // A typed text is cut at the cap.
    const std::string long_(kVX9MaxSignTextLength * 2, 'a');
    auto other = Sign(at);
    other->SetText(cJNString(long_.c_str()));
    EXPECT_EQ(other->Text().size(), kVX9MaxSignTextLength);
    other->Shutdown();
}

TEST_F(Signpost, PicksItsBoardAndPostAndTurnsToTheCamera) {
    const float at[3] = {100, 0, 100};
    auto sign = Sign(at);
    // Looking along +z (the default view): the board lies across x at z = 100.
    const float* board = sign->PickBox(0);
    EXPECT_FLOAT_EQ(board[2], 100.0f);
    EXPECT_FLOAT_EQ(board[5], 100.0f);
    struct Row {
        float origin[3], direction[3];
        bool hit;
        float distance;
    } rows[] = {
        {{100, 90, 0}, {0, 0, 1}, true, 100.0f},  // the board
        {{100, 20, 0}, {0, 0, 1}, true, 100.0f},  // the post
        {{130, 20, 0}, {0, 0, 1}, false, 0.0f},   // beside the post, below the board
        {{100, 90, 0}, {0, 0, -1}, false, 0.0f},  // away from it
    };
    for (const Row& r : rows) {
        float nearest = 1e9f;
        EXPECT_EQ(sign->Pick(r.origin, r.direction, nearest), r.hit) << r.origin[0] << " " << r.origin[1];
        if (r.hit)
            EXPECT_FLOAT_EQ(nearest, r.distance);
    }
    float nearer = 50.0f;
    EXPECT_FALSE(sign->Pick(rows[0].origin, rows[0].direction, nearer)); // something nearer was met

    // Looking along +x: the board turns to lie across z.
    VX9SetSignViewSource(+[] {
        VX9SignView v;
        v.directionX = 1.0f;
        v.directionZ = 0.0f;
        return v;
    });
    cJNAutoRefCount<cJNMessage2Standard> turned(new cJNMessage2Standard);
    turned->SetType(0xA6B79602);
    sign->DoMessage(turned);
    VX9SetSignViewSource(nullptr);
    EXPECT_NEAR(sign->PickBox(0)[0], 100.0f, 1e-3f);
    EXPECT_NEAR(sign->PickBox(0)[3], 100.0f, 1e-3f);
    EXPECT_LT(sign->PickBox(0)[2], 100.0f);
    sign->Shutdown();
}

TEST_F(Signpost, StoredRecordReadsVersionOneAndRefusesWhatIsCut) {
    const float at[3] = {12, 3, 45};
    auto sign = Sign(at);
    sign->SetText(cJNString("Town Hall"));
    cJNMemOStream out;
    ASSERT_TRUE(sign->Write(out));
    const std::vector<uint8> v2(out.GetData(), out.GetData() + out.GetSize());
    sign->Shutdown();

    cJNAutoRefCount<cVX9SignpostOccupant> back(new cVX9SignpostOccupant);
    cJNMemIStream in(v2.data(), static_cast<uint32>(v2.size()));
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(back->Text(), "Town Hall");
    EXPECT_EQ(back->Position()[2], 45.0f);

    std::vector<uint8> v1(v2.begin(), v2.end() - 12);
    v1.insert(v1.end(), {1, 2, 3, 4}); // the spare word of version 1
    v1.insert(v1.end(), v2.end() - 12, v2.end());
    v1[0] = 1;
    cJNAutoRefCount<cVX9SignpostOccupant> old(new cVX9SignpostOccupant);
    cJNMemIStream oldIn(v1.data(), static_cast<uint32>(v1.size()));
    ASSERT_TRUE(old->Read(oldIn));
    EXPECT_EQ(old->Position()[0], 12.0f);
    EXPECT_EQ(oldIn.GetAvailable(), 0u);

    for (size_t cut = 0; cut < v2.size(); cut += 3) {
        cJNAutoRefCount<cVX9SignpostOccupant> s(new cVX9SignpostOccupant);
        cJNMemIStream part(v2.data(), static_cast<uint32>(cut));
        EXPECT_FALSE(s->Read(part)) << cut;
        EXPECT_EQ(s->Text(), "") << cut;
    }
    std::vector<uint8> v3 = v2;
    v3[0] = 3;
    cJNMemIStream future(v3.data(), static_cast<uint32>(v3.size()));
    EXPECT_FALSE(cJNAutoRefCount<cVX9SignpostOccupant>(new cVX9SignpostOccupant)->Read(future));
}

} // namespace
