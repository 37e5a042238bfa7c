// The text decal: laying its two decals from the string texture (size, box and turn by rotation
// and orientation), what re-lays them, showing and hiding, and its stored record with its older
// forms and the records refused.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "occupants/props/prop_world.h"
#include "occupants/signs/sign_text_cap.h"
#include "occupants/signs/sign_view.h"
#include "occupants/signs/vx9_text_decal_occupant.h"
#include "render/glyphs/vx9_glyph_texture_manager.h"
#include "util/io/jn_mem_stream.h"

namespace {

class StringTexture final : public cIVX9CachedStringTexture {
public:
    StringTexture(uint32 w, uint32 h) : w(w), h(h) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    void GetTextureSize(uint32& width, uint32& height) const override { width = w, height = h; }
    uint32 GetTextureId() const override { return 7; }
    uint32 w, h, refs = 0;
};

// Hands out one string texture for every text, in the text decals' style only.
class Glyphs final : public cJNSystemService, public cIVX9GlyphTextureManager {
public:
    Glyphs() : cJNSystemService(kVX9GlyphTextureManagerServiceID, 0) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9GlyphTextureManagerIID) {
            *out = static_cast<cIVX9GlyphTextureManager*>(this);
            AddRef();
            return true;
        }
        return cJNSystemService::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }
    bool GetGlyphTexture(const VX9GlyphAndFontInfo&, cIVX9GlyphTextureInfo**) override { return false; }
    void StringToGlyphTextureArray(VX9GlyphAndFontInfo&, const cIKWString&,
                                   std::vector<cJNAutoRefCount<cIVX9GlyphTextureInfo>>&) override {}
    bool GetCachedStringTexture(uint32 font, const cIKWString& text, cIVX9CachedStringTexture** out) override {
        asked.push_back(text.ToChar());
        if (font != kVX9TextDecalFontStyle)
            return false;
        texture.AddRef();
        *out = &texture;
        return true;
    }
    StringTexture texture{64, 16};
    std::vector<std::string> asked;
};

struct Laid {
    float x, z, size, turn, alpha;
    cY3DVector3 color;
};

class StringDecals final : public cILNDOverlayManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    using cILNDOverlayManager::AddDecal;
    uint32 AddDecal(const cKWPersistResourceKey&, const float*, float, float) override { return kLNDNoOverlay; }
    uint32 AddDecal(const cIVX9CachedStringTexture*, const cY3DVector2& c, float size, float turn) override {
        laid[++next] = {c.x, c.y, size, turn, 1.0f, {}};
        return next;
    }
    void MoveDecal(uint32 id, const cY3DVector2& c) override {
        laid[id].x = c.x;
        laid[id].z = c.y;
    }
    bool DecalInfo(uint32, cDecalInfo*) const override { return false; }
    bool UpdateDecalInfo(uint32, const cDecalInfo&) override { return false; }
    bool SetOverlayEnabled(uint32, bool) override { return true; }
    bool SetOverlayAlpha(uint32 id, float a) override { return laid.count(id) && (laid[id].alpha = a, true); }
    void SetOverlayColor(uint32 id, const cY3DVector3& c) override { laid[id].color = c; }
    bool RemoveOverlay(uint32 id) override { return laid.erase(id) != 0; }
    std::map<uint32, Laid> laid;
    uint32 next = 0, refs = 0;
};

class DecalView final : public cILNDTerrainView, public cILNDTerrain {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return 5.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    cILNDTerrainView* GetView() const override { return const_cast<DecalView*>(this); }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const override {
        return type >= 0 && type < 4 ? &managers[type] : nullptr;
    }
    mutable StringDecals managers[4]; // static terrain, static water, dynamic terrain, dynamic water
};

uint32 sRotation = 0;

class TextDecal : public proptest::PropWorld {
protected:
    TextDecal() {
        glyphs = new Glyphs;
        glyphs->AddRef();
        fw->AddSystemService(glyphs);
        QP::spTerrain = &view;
        sRotation = 0;
        VX9SetSignViewSource(+[] {
            VX9SignView v;
            v.rotation = sRotation;
            return v;
        });
    }
    ~TextDecal() override {
        VX9SetSignViewSource(nullptr);
        QP::spTerrain = &terrain;
        fw->RemoveSystemService(glyphs);
        glyphs->Release();
    }
    cJNAutoRefCount<cVX9TextDecalOccupant> MakeDecal(const char* text) {
        cJNAutoRefCount<cVX9TextDecalOccupant> decal(new cVX9TextDecalOccupant);
        decal->Init();
        const float at[3] = {100.0f, 0.0f, 200.0f};
        decal->SetPosition(at);
        decal->SetText(cJNString(text));
        return decal;
    }
    StringDecals& Ground() { return view.managers[0]; }
    StringDecals& Water() { return view.managers[1]; }

    Glyphs* glyphs;
    DecalView view;
};

TEST_F(TextDecal, LaysBothDecalsFromTheStringTextureWithWhiteByDefault) {
    auto decal = MakeDecal("Main St");
    ASSERT_EQ(Ground().laid.size(), 1u);
    ASSERT_EQ(Water().laid.size(), 1u);
    const Laid& g = Ground().laid.begin()->second;
    EXPECT_EQ(g.size, 1.0f * (64.0f / 16.0f) * 16.0f);
    EXPECT_EQ(g.x, 100.0f);
    EXPECT_EQ(g.z, 200.0f);
    EXPECT_EQ(g.turn, 0.0f); // orientation 1 at rotation 0
    EXPECT_EQ(g.color.x, 1.0f);
    EXPECT_EQ(g.color.z, 1.0f);
    float min[3], max[3];
    decal->GetBoundingBox(min, max);
    EXPECT_EQ(min[0], 100.0f - 32.0f); // along x: the half length
    EXPECT_EQ(max[2], 200.0f + 8.0f);
    EXPECT_FLOAT_EQ(min[1], 4.9f);

    // Turns by view rotation and orientation.
    struct Row {
        uint32 rotation;
        cIVX9TextDecalOccupant::TextDecalOrientation orientation;
        float turn;
    } rows[] = {{1, cIVX9TextDecalOccupant::kAlongX, 0.0f},   {2, cIVX9TextDecalOccupant::kAlongX, 0.5f},
                {3, cIVX9TextDecalOccupant::kAlongZ, 0.25f},  {1, cIVX9TextDecalOccupant::kDiagonalA, 0.625f},
                {0, cIVX9TextDecalOccupant::kDiagonalB, 0.875f}};
    cJNAutoRefCount<cJNMessage2Standard> turned(new cJNMessage2Standard);
    turned->SetType(0xA6B79602);
    for (const Row& r : rows) {
        sRotation = r.rotation;
        decal->SetOrientation(r.orientation);
        decal->DoMessage(turned);
        ASSERT_EQ(Ground().laid.size(), 1u);
        EXPECT_EQ(Ground().laid.begin()->second.turn, r.turn) << r.rotation << " " << r.orientation;
    }
    decal->Shutdown();
    EXPECT_TRUE(Ground().laid.empty());
    EXPECT_EQ(glyphs->texture.refs, 0u);
}

TEST_F(TextDecal, ChangesThatRelayAndThoseThatDoNot) {
    auto decal = MakeDecal("Elm");
    const uint32 first = Ground().laid.begin()->first;
    decal->SetTextColor(cY3DVector3(1.00005f, 1.0f, 0.99995f)); // within 0.0001: nothing
    EXPECT_EQ(Ground().laid.begin()->first, first);
    decal->SetAlpha(0.97f); // any change re-lays a static decal
    EXPECT_NE(Ground().laid.begin()->first, first);
    EXPECT_EQ(Ground().laid.begin()->second.alpha, 0.97f);
    for (float h : {0.0f, 8.0f, -1.0f, 9.0f}) {
        decal->SetTextHeight(h);
        EXPECT_EQ(decal->TextHeight(), 1.0f) << h;
    }

    // A dynamic decal keeps its ids and box when it moves.
    decal->SetDynamic(true);
    StringDecals& moving = view.managers[2];
    ASSERT_EQ(moving.laid.size(), 1u);
    const uint32 id = moving.laid.begin()->first;
    float before[3], after[3], max[3];
    decal->GetBoundingBox(before, max);
    const float to[3] = {300.0f, 0.0f, 50.0f};
    decal->SetPosition(to);
    EXPECT_EQ(moving.laid.begin()->first, id);
    EXPECT_EQ(moving.laid.begin()->second.x, 300.0f);
    EXPECT_TRUE(Ground().laid.empty());

    // Hidden: the decals go, the texture stays; shown again: laid from the held texture.
    decal->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_TRUE(moving.laid.empty());
    const size_t asked = glyphs->asked.size();
    decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_EQ(moving.laid.size(), 1u);
    EXPECT_EQ(glyphs->asked.size(), asked);
    decal->GetBoundingBox(after, max);
    EXPECT_EQ(after[0], 300.0f - 32.0f);
    decal->Shutdown();
}

TEST_F(TextDecal, TextureOfNoHeightLaysNothingAndLongTextsAreCut) {
    glyphs->texture.h = 0;
    auto decal = MakeDecal("Nowhere");
    EXPECT_TRUE(Ground().laid.empty());
    glyphs->texture.h = 16;
    const std::string long_(kVX9MaxSignTextLength + 10, 'x');
    decal->SetText(cJNString(long_.c_str()));
    EXPECT_EQ(decal->Text().size(), kVX9MaxSignTextLength);
    std::string multi;
    for (uint32 i = 0; i < kVX9MaxSignTextLength + 3; ++i)
        multi += "\xC3\xA9"; // two bytes a character: cut between characters, never inside one
    EXPECT_TRUE(VX9CapSignText(multi));
    EXPECT_EQ(multi.size(), 2u * kVX9MaxSignTextLength);
    decal->Shutdown();
}

std::vector<uint8> DecalRecord(const cIKWSerializable& object) {
    cJNMemOStream out;
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

TEST_F(TextDecal, StoredRecordReadsItsOlderFormsAndRefusesBadValues) {
    cJNAutoRefCount<cVX9TextDecalOccupant> decal(new cVX9TextDecalOccupant);
    const float at[3] = {10.0f, 0.0f, 20.0f};
    decal->SetPosition(at);
    decal->SetText(cJNString("Oak Ave"));
    decal->SetTextHeight(2.0f);
    decal->SetTextColor(cY3DVector3(0.5f, 0.25f, 0.125f));
    decal->SetOrientation(cIVX9TextDecalOccupant::kDiagonalB);
    const std::vector<uint8> v3 = DecalRecord(*decal);
    ASSERT_EQ(v3[0], 3);

    cJNAutoRefCount<cVX9TextDecalOccupant> back(new cVX9TextDecalOccupant);
    cJNMemIStream in(v3.data(), static_cast<uint32>(v3.size()));
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(back->Text(), "Oak Ave");
    EXPECT_EQ(back->TextHeight(), 2.0f);
    EXPECT_EQ(back->Color().y, 0.25f);
    EXPECT_EQ(back->TextOrientation(), 3);
    EXPECT_EQ(back->CentreZ(), 20.0f);
    EXPECT_EQ(DecalRecord(*back), v3);

    // The fixed tail after the text: 2 + 1 + 1 + 2 + 3 + 1 floats and the orientation byte.
    const size_t tail = 10 * 4 + 1;
    const size_t heightAt = v3.size() - tail + 8;
    // Version 2: a spare word after the text. Version 1: the height as an integer too.
    std::vector<uint8> v2(v3.begin(), v3.end() - static_cast<std::ptrdiff_t>(tail));
    v2.insert(v2.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    v2.insert(v2.end(), v3.end() - static_cast<std::ptrdiff_t>(tail), v3.end());
    v2[0] = 2;
    std::vector<uint8> v1 = v2;
    v1[0] = 1;
    const size_t v1Height = heightAt + 4;
    v1[v1Height] = 2, v1[v1Height + 1] = 0, v1[v1Height + 2] = 0, v1[v1Height + 3] = 0;
    for (const auto& old : {v2, v1}) {
        cJNAutoRefCount<cVX9TextDecalOccupant> o(new cVX9TextDecalOccupant);
        cJNMemIStream s(old.data(), static_cast<uint32>(old.size()));
        ASSERT_TRUE(o->Read(s)) << int(old[0]);
        EXPECT_EQ(o->TextHeight(), 2.0f) << int(old[0]);
        EXPECT_EQ(o->TextOrientation(), 3);
        EXPECT_EQ(s.GetAvailable(), 0u);
    }

    struct Row {
        const char* what;
        size_t at;
        std::vector<uint8> bytes;
    } rows[] = {
        {"orientation 4", v3.size() - 1, {4}},
        {"height 8", heightAt, {0, 0, 0, 0x41}},
        {"height 0", heightAt, {0, 0, 0, 0}},
        {"version 4", 0, {4, 0}},
    };
    for (const Row& r : rows) {
        std::vector<uint8> bad = v3;
        std::copy(r.bytes.begin(), r.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(r.at));
        cJNAutoRefCount<cVX9TextDecalOccupant> o(new cVX9TextDecalOccupant);
        cJNMemIStream s(bad.data(), static_cast<uint32>(bad.size()));
        EXPECT_FALSE(o->Read(s)) << r.what;
        EXPECT_EQ(o->Text(), "") << r.what;
        EXPECT_EQ(o->TextOrientation(), 1) << r.what;
    }
    for (size_t cut = 0; cut < v3.size(); cut += 5) {
        cJNAutoRefCount<cVX9TextDecalOccupant> o(new cVX9TextDecalOccupant);
        cJNMemIStream s(v3.data(), static_cast<uint32>(cut));
        EXPECT_FALSE(o->Read(s)) << cut;
    }
}

} // namespace
