// The registration of the network piece classes (the plain piece and the prebuilt-model piece)
// and of the network manager (the city component that owns the network tools) with the game's director, so that a saved city's pieces are made again by their class ids.
#pragma once

bool VX9RegisterNetworkPieceClasses();
