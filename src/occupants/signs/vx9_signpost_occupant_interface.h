// The signpost as the sign tool sees it: a board on a post, labelled with the player's text, that
// turns its face to the camera (class id 0xAB72FBB3). While the player types it is in edit mode,
// drawn with a translucent board and a blinking caret.
#pragma once

#include "ground/kw_unknown.h"
#include "occupants/filters/occupant_queries.h"
#include "ground/types.h"

class cIKWString;
class cIVX9Occupant;

inline constexpr uint32 kIVX9SignpostOccupantIID = vx9occupantquery::kIVX9SignpostOccupantIID;

class cIVX9SignpostOccupant : public cIKWUnknown {
public:
    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual void SetText(const cIKWString& text) = 0;
    virtual void GetText(cIKWString& text) const = 0;
    virtual void SetDynamic(bool dynamic) = 0;
    virtual void SetEditMode(bool edit) = 0;

protected:
    ~cIVX9SignpostOccupant() = default;
};
