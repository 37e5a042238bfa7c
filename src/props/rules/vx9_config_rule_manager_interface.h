// The graphics configuration rules as the application's video settings reach them: an object made
// through the object model (class kVX9ConfigRuleManagerCLSID) asked for this face. It applies one
// setting of an option group (0 to 15) and recommends a setting for a group from the machine's
// rules. Until a class offers the face, the object model makes none and the video settings are
// stored without being applied to the renderer.
#pragma once

#include "ground/kw_unknown.h"

class cIVX9RenderProperties;

inline constexpr uint32 kIVX9ConfigRuleManagerIID = 0x0a1d8284;

// An option group (0 visual effects, 1 cars, 2 shadows, 3 texture quality, 4 atmosphere, 5 water,
// 6 software or hardware, 7 cursor, 8 translucent interface, 9 graphic detail, 10 variable-speed
// automata, 15 building load speed) and one of its settings, a small number.
using tVX9VideoOptionGroup = uint32;
using tVX9VideoSetting = uint32;

class cIVX9ConfigRuleManager : public cIKWUnknown {
public:
    virtual bool Init(cIVX9RenderProperties* properties) = 0;
    // Chooses every option group's setting from the rules that fit the machine.
    virtual bool SetOptionsFromConfiguration() = 0;
    virtual bool ApplyOptionGroupSetting(tVX9VideoOptionGroup group, tVX9VideoSetting setting) = 0;
    virtual tVX9VideoSetting GetOptionGroupAutoSetting(tVX9VideoOptionGroup group) = 0;

protected:
    ~cIVX9ConfigRuleManager() = default;
};
