// The application's answers to the city view: the player's day/night mode and edge-scrolling
// preferences, read each time they are asked, whether the game runs full screen, and the quit heard
// in the city view. Installed while
// the application runs. Main thread only.
#pragma once

// Installs (true) or removes (false) the answers.
void VX9InstallCityViewHost(bool installed);
