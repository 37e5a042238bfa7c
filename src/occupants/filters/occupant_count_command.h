// The occupants' side of the "GetOccupantCount" text command: the command's parameters, one word
// each, build a specification filter, and the occupants that filter's box query finds (with no
// limit) are counted. The command set reaches it through its services' occupants member.
#pragma once

#include <vector>

#include "framework/commands/command_set_services.h"

class cVX9OccupantCountCommand : public cIKWCommandOccupants {
public:
    // False and 0 when there is no occupant manager, or no memory for the filter or the list
    // (std::bad_alloc goes no further: the command set's callers expect no exception).
    bool CountOccupants(const std::vector<cJNString>& specification, uint32& count) override;
};

// The one instance that the command set's services are given (it holds no state).
cIKWCommandOccupants* VX9GetOccupantCountCommand();
