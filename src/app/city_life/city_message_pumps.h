// What the city's life cycle does between its steps: it lets both message servers deliver what is
// queued (so that a closing or loading city's last messages arrive) and has the resource manager
// let go of the resources nothing holds any more.
#pragma once

// Runs message server 2's pump and the older server's, through the application object (nothing
// while there is none).
void VX9PumpCityMessages();

// Asks the resource manager, when there is one, to release the resources nothing holds.
void VX9ForceResourceCollection();
