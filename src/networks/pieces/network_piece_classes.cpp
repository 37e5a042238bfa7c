#include "networks/pieces/network_piece_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "networks/manager/vx9_network_manager.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"

bool VX9RegisterNetworkPieceClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9NetworkOccupantCLSID, &KWCOM_CreatecVX9NetworkOccupant);
    all &= director->ReplaceCls(kVX9NetworkOccupantWithPreBuiltModelCLSID,
                                &KWCOM_CreatecVX9NetworkOccupantWithPreBuiltModel);
    all &= director->ReplaceCls(kVX9NetworkManagerClassID, &KWCOM_CreatecVX9NetworkManager);
    return all;
}
