// The occupants' side of the "GetOccupantCount" text command: the command's parameters, one word
// each, build a specification filter, and the occupants that filter's box query finds (with no
// limit) are counted. The command set reaches it through its services' occupants member.
#pragma once

#include <vector>

#include "framework/commands/command_set_services.h"

class cVX9OccupantCountCommand : public cIKWCommandOccupants {
public:
    // 0 when there is no occupant manager.
    uint32 CountOccupants(const std::vector<cJNString>& specification) override;
};

// The one instance that the command set's services are given (it holds no state).
cIKWCommandOccupants* VX9GetOccupantCountCommand();
