// The prop developer as other components see it (QP::spPropDeveloper): the requester list, the
// development of every tract at once and the visibility of street signs and labels.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9PropRequester;

inline constexpr uint32 kIVX9PropDeveloperIID = 0xE9A1F4B6;

class cIVX9PropDeveloper : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Appends the requester with one reference (no duplicate check); its position is its index.
    virtual void AddPropRequester(cIVX9PropRequester* requester) = 0;
    // Removes the requester's first entry and releases it; nothing when it is absent.
    virtual void RemovePropRequester(cIVX9PropRequester* requester) = 0;
    virtual void UpdateAllOptionalProps() = 0;
    virtual void ShowSignsAndLabels(bool visible) = 0;
    virtual void ToggleSignsAndLabels() = 0;
    virtual bool AreSignsAndLabelsVisible() const = 0;

protected:
    ~cIVX9PropDeveloper() = default;
};
