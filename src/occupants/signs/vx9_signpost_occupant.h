// cVX9SignpostOccupant: a sign the player places with the sign tool. Its board is laid out from the
// glyphs of its text (font style 0x2C1FD612) in viewport pixels scaled by the zoom level
// (signpost_layout.h) and turned about the vertical to face the camera; its world box and two pick
// boxes (the board and the post) follow from that. While the player types it is in edit mode: the
// board turns dynamic and a caret blinks after the last character, toggling every 500 ms of
// animation time (kept to the microsecond).
//
// The text is capped at kVX9MaxSignTextLength characters when it is typed, set or read.
//
// Stored form, version 2 (version 1 is read too): u16 version, the prop occupant's record, the text
// as SetKWStr writes it, [version 1: a spare u32], f32 position x, y, z. A record cut short or with
// a position that is no number is refused and changes nothing of the sign's own fields.
#pragma once

#include <string>
#include <vector>

#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/signs/signpost_layout.h"
#include "occupants/signs/vx9_signpost_occupant_interface.h"

inline constexpr uint32 kVX9SignpostPropType = 0xAB72FBB3;
inline constexpr uint32 kVX9SignpostFontStyle = 0x2C1FD612;
// The frame pieces' textures (group 0x1ABE787D), one per piece; the side edges reuse the top and
// bottom edges' textures turned by a quarter.
inline constexpr uint32 kVX9SignTextureGroup = 0x1ABE787D;
inline constexpr uint32 kVX9SignTextureId[10] = {0x8B4A6560, 0x8B4A6561, 0x8B4A6562, 0x8B4A6563, 0x8B4A6564,
                                                 0x8B4A6565, 0x8B4A6564, 0x8B4A6565, 0x8B4A6566, 0x8B4A6567};

class cVX9SignpostOccupant final : public cIVX9SignpostOccupant, public cVX9PropOccupant {
public:
    static constexpr uint16 kStoredVersion = 2;
    static constexpr uint32 kTickPriority = 0x80;
    static constexpr uint32 kBlinkMs = 500;

    cVX9SignpostOccupant();
    ~cVX9SignpostOccupant() override;

    JN_FAST_ALLOCATOR_OPERATORS(sSignpostAllocator)

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9PropOccupant::AddRef(); }
    uint32 Release() override { return cVX9PropOccupant::Release(); }

    cIVX9Occupant* AsOccupant() override { return cVX9PropOccupant::AsOccupant(); }
    void SetText(const cIKWString& text) override;
    void GetText(cIKWString& text) const override;
    void SetDynamic(bool dynamic) override;
    void SetEditMode(bool edit) override;

    bool Init() override;
    bool Shutdown() override;
    void SetPosition(const float in[3]) override;
    void SetAllFlags(uint32 flags) override;
    void SetFlag(uint32 bits) override { SetAllFlags(GetFlags() | bits); }
    void ClearFlag(uint32 bits) override { SetAllFlags(GetFlags() & ~bits); }
    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // Whether the ray meets the board or the post no farther than `nearest`, which then becomes
    // the distance to the nearer meeting.
    bool Pick(const float origin[3], const float direction[3], float& nearest) const;
    // Lays the sign out again for the current view.
    void RebuildModel();

    // For inspection.
    const std::string& Text() const { return mText; }
    bool IsEditing() const { return mEditMode; }
    bool IsDynamic() const { return mDynamic; }
    bool IsCaretOn() const { return mCaretOn; }
    const VX9SignpostLayout& Layout() const { return mLayout; }
    uint32 Rebuilds() const { return mRebuilds; }
    const float* Position() const { return mPosition; }
    // World boxes (min x, y, z, max x, y, z): the board and the post.
    const float* PickBox(int i) const { return mPickBox[i]; }

    static cJNFastAllocator<cVX9SignpostOccupant> sSignpostAllocator;

private:
    void LoadTextures();
    void Blink(uint32 microseconds);
    static bool SignsVisible();

    std::string mText;
    bool mEditMode = false;
    bool mCaretOn = false;
    bool mDynamic = false;
    uint32 mBlinkUs = 0;
    float mPosition[3] = {0, 0, 0};
    float mFacing = 0.0f; // radians about the vertical
    std::vector<VX9SignGlyph> mGlyphs;
    VX9SignpostLayout mLayout;
    float mPickBox[2][6] = {};
    uint32 mRebuilds = 0;
    bool mSubscribed = false;
    bool mTicking = false;
};

cIKWUnknown* KWCOM_CreatecVX9SignpostOccupant();
uint32 KWCOM_cVX9SignpostOccupantCLSID();
