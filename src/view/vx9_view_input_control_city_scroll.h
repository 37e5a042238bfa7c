// cVX9ViewInputControlCityScroll, dragging the city with the right mouse button: the window makes
// it current when a right-button press reaches no other control and hands it the press point. The
// mouse's offset from that anchor (in units of two pixels) chooses one of nine direction cursors and
// sets the view's scrolling direction and speed; releasing the right button, or a move seen with it
// up, ends the control. A small picture marks the anchor while the drag lasts.
//
// Tuning: the dead zone (12) within which nothing scrolls and the full-speed offset (80) come from
// the scroll tuning exemplar. Tuning whose full-speed offset is not above its dead zone would divide
// by zero or wrap: it is refused as a whole, with the exemplar named on the console, and the
// built-in values stay. Main thread only.
#pragma once

#include "view/vx9_view_input_control.h"

class cIKWBuffer;
class cIVXPropertyHolder;

inline constexpr uint32 kVX9CityScrollControlID = 0x48E2A1F8;
inline constexpr uint32 kVX9CityScrollAnchorWindowID = 0x48E945B4;
inline constexpr uint32 kVX9CityScrollAnchorImage = 0x094AC89A;
inline constexpr uint32 kVX9CityScrollTuningGroup = 0x690F693F;
inline constexpr uint32 kVX9CityScrollTuningInstance = 0xE90F6C84;
inline constexpr uint32 kVX9CityScrollDeadZoneProperty = 0xE90F5DE4;
inline constexpr uint32 kVX9CityScrollFullSpeedProperty = 0xA90F5DEC;

// The nine cursors: neutral (inside the dead zone, also the control's own), then by direction.
namespace nVX9CityScrollCursor {
inline constexpr uint32 kNeutral = 0xC2A676AC;
inline constexpr uint32 kUp = 0x62A67606;
inline constexpr uint32 kDown = 0x62A6769B;
inline constexpr uint32 kLeft = 0x62A67694;
inline constexpr uint32 kRight = 0xC2A676A4;
inline constexpr uint32 kUpLeft = 0x02A67691;
inline constexpr uint32 kUpRight = 0x82A676A8;
inline constexpr uint32 kDownLeft = 0xA2A67698;
inline constexpr uint32 kDownRight = 0x22A676A0;
} // namespace nVX9CityScrollCursor

struct sVX9CityScrollTuning {
    uint32 deadZone = 12;
    uint32 fullSpeedOffset = 80;
};

// What a pointer at (x, y) means for a drag anchored at (anchorX, anchorY).
struct sVX9CityScrollStep {
    uint32 cursorId = nVX9CityScrollCursor::kNeutral;
    bool scrolling = false;
    float angle = 0.0f; // radians, screen terms: 0 to the right, pi / 2 downward
    float speed = 0.0f; // 0 to 1
};
sVX9CityScrollStep VX9CityScrollStepAt(int32 anchorX, int32 anchorY, int32 x, int32 y,
                                       const sVX9CityScrollTuning& tuning);

// Reads the tuning's two properties into `tuning`; false (tuning unchanged) when the result would
// have a full-speed offset not above the dead zone. A missing property keeps its value.
bool VX9ReadCityScrollTuning(const cIVXPropertyHolder& exemplar, sVX9CityScrollTuning& tuning);

// Whether the right mouse button is held now; the platform's answer in the game, replaceable by tests.
using tVX9RightButtonHeld = bool (*)();
void VX9SetCityScrollRightButtonProbe(tVX9RightButtonHeld probe);

class cVX9ViewInputControlCityScroll final : public cVX9ViewInputControl {
public:
    cVX9ViewInputControlCityScroll() = default;
    ~cVX9ViewInputControlCityScroll() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsSelfScrollingView() const override { return true; }
    bool OnMouseUpR(int32 x, int32 y, uint32 modifiers) override;
    // Answers false, so the move still reaches the controls below.
    bool OnMouseMove(int32 x, int32 y, uint32 modifiers) override;
    void EndInput() override;

    // The press point; shows the anchor picture there.
    void SetMouseScroll(int32 x, int32 y);
    void ReadTunableValues();
    const sVX9CityScrollTuning& Tuning() const { return mTuning; }
    int32 AnchorX() const { return mAnchorX; }
    int32 AnchorY() const { return mAnchorY; }

private:
    void RemoveAnchorWindow();

    int32 mAnchorX = 0;
    int32 mAnchorY = 0;
    bool mCaptureHeldAtStart = false;
    cIKWBuffer* mAnchorImage = nullptr;
    sVX9CityScrollTuning mTuning;
};
