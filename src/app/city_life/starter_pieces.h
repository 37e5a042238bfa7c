// -StarterPieces[:<rotation>]: with -NewCity, a hill raised near the city's centre and a few road
// pieces laid over it (a crossing with straight arms, a curve, ends, a one-way arm with its arrows,
// a worn variation, a prebuilt overpass over a straight of its own), so that the pieces' drawing can be looked at; the view then turns to the
// rotation given (0 to 3, default 0). A viewing aid: the pieces are ordinary pieces of the city.
#pragma once

#include "ground/types.h"

// The rotation asked for, or -1 without the switch (or with a value that is no rotation, said on
// the console).
int32 VX9StarterPiecesRotation();
// Raises the hill and lays the pieces; their number (0 without a city, its terrain or its occupant
// manager).
uint32 VX9LayStarterPieces();
