// The application's side of the text-command sets (framework/commands/command_set_services.h): the
// application's folders, state and pop-up switches, the resource manager's records and the
// cheat-code manager, the window manager's windows and the canvas's input
// (command_window_services.h), installed once the application's init has made them and removed
// when it shuts down; and the open city (its size in cells) with its terrain and the city view's
// camera control, from the city's start to its shutdown, so that the commands know a city is open.
// The script server and the occupant manager install their own sides. The network tools and lot
// placement belong to the network and lot subsystems; until they exist, the city side answers
// "none" for them.
#pragma once

#include <memory>

class cIVX9City;
class cVX9App;

class cVX9AppCommandServices {
public:
    explicit cVX9AppCommandServices(cVX9App& app);
    ~cVX9AppCommandServices();
    cVX9AppCommandServices(const cVX9AppCommandServices&) = delete;
    cVX9AppCommandServices& operator=(const cVX9AppCommandServices&) = delete;

    // Puts the application's sides into the installed services, keeping every other member as it is.
    void Install();
    // Takes out the sides that are still this object's (the city's among them).
    void Remove();
    // The running city (after its Init), or null before it shuts down.
    void SetCity(cIVX9City* city);

private:
    struct Sides;
    std::unique_ptr<Sides> mSides;
};
