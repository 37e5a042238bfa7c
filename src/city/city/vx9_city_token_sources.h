// The city's answers to the default detokenizer's game tokens: #City# and #Mayor# are the open
// city's names, #Year# the year of its simulation date. A city installs them when it is made and
// takes them away when it goes; they read the cached city and simulator pointers each time, so a
// token asked for while there is no city (or, for the year, no simulator) stays unresolved.
#pragma once

// Main thread.
void VX9InstallCityTokenSources();
// Leaves sources that someone else installed in place.
void VX9RemoveCityTokenSources();
