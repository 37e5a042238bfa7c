// The object model's registration of the prop developer and the wealth requester with the game's
// director, so a city can create its prop developer and a saved city can make both again.
#pragma once

// Safe to call more than once; true when every class was taken over.
bool VX9RegisterPropDeveloperClasses();
