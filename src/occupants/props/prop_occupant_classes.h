// Registration of the prop occupant classes (the plain prop and its four variants) and of the prop
// placement properties factory with the game's director, so that saved props and props made by class
// id come back as their own kind and placement records find their factory; of the building site,
// which the lot developer makes by class id; and of the text decal and the signpost, which the
// "TextDecal" command and the sign tool make.
#pragma once

// Safe to call more than once; true when every class was taken over.
bool VX9RegisterPropOccupantClasses();

// The prop manager, so that a city makes its prop manager by class id (and QP::spPropManager is
// set). Registered on its own: a city that has one saves one more object than the cities saved
// before it, which renumbers the objects of its saved file.
bool VX9RegisterPropManagerClass();
