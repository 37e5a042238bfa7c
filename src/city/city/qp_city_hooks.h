// The city's side of the cached pointers of namespace QP: the city announces itself when it is
// made, fills the component pointers once its components exist, clears them at shutdown and
// forgets itself when it is destroyed.
#pragma once

class cIVX9NetworkManager;
class cVX9City;

namespace QP {

// spCity = city, when no city is cached: the game makes a city only once the last one has gone,
// and a city object made and let go meanwhile (the object model makes one for any class id it is
// asked for, a UI script's window class among them) must not take the open city's place.
void OnCityCreate(cVX9City* city);
// Every component pointer from the city's components (null for the ones it does not have). Each
// pointer is the interface pointer the component answered for its interface id.
void OnCityInit(cVX9City* city);
// Every component pointer null; spCity stays.
void OnCityShutdown();
// spCity null when it is this city.
void OnCityDestroy(cVX9City* city);

// The network manager of spCity, asked of the city on every call (it is not cached); null without
// a city.
cIVX9NetworkManager* NetworkManager();

} // namespace QP
