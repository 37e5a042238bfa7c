// The city view while the city view window is not part of the program: the city view's 3D renderer
// drawing into the whole main window while a city is open. The view is the graphic system's scene:
// at each idle pass the view asks the graphic system for a frame when the renderer says the city's
// picture may have changed, and the graphic system paints the city first and the windows over it,
// and presents it; a frame the graphic system draws for its own reasons (a window changed, the
// cursor moved, the window was exposed or came back) shows the city too. A still city draws nothing
// and keeps the picture on the screen. Without a graphic system the view draws and presents a
// frame through the driver itself at each pass.
// The renderer and its camera control are made by class id through the object model, as the city
// view window makes them; without a driver (no video mode set, as in the tests) or without those
// classes nothing is made and nothing is drawn.
//
// The view looks at the middle of a city of the standard size from the farthest zoom; once the city
// is set up the camera learns the city's size (its corners and scroll bounds follow) and looks at
// the middle of that city. Once the terrain is there the camera's target is dropped along the line
// of sight onto the ground, so the picture stays and turning the view turns it about the ground at
// the screen's centre. The renderer keeps QP::spRenderer and QP::spViewUtilities while it runs, so
// the occupants' models reach it, and the view sets QP::spLightingManager to the renderer's, by
// which the terrain is lit.
//
// The light follows the 24-hour clock: the view gives the lighting the clock's visual time (hour
// plus minutes / 60) once the city is set up and each time the clock says its visual time moved on,
// and redraws the whole view when the lighting says the light changed. Once the city is set up the
// view also sets the clock's visual time mode from the preferences' day/night mode (0 follows the
// clock, 1 holds noon, 2 holds midnight), with the clock's day and night notices on.
//
// With the renderer the view makes the animation tick manager (the framework's service while the
// view runs), ticked once an idle pass whether a frame is drawn or not, and the model maker
// (QP::spModelMaker), which the city then tells of its occupants: the view starts before a new or
// loaded city initialises, so the maker is there when the city announces it is set up.
//
// For looking at models before the city grows any: with the switch -StarterProps the view places a
// small square of props showing the packed starter models (house, tree, sign post) around the
// ground point it looks at, once the city is set up, and takes them out again when it stops. They
// are a viewing aid and are not kept in a saved city: a save takes them out of the city while it
// writes and files them again after. The props are placed once the terrain's view is attached, so
// the view knows the ground it shows. With -CityZoom:N the view starts at zoom N (0 farthest, 4
// nearest) instead of the farthest.
//
// Main thread only.
#pragma once

#include <vector>

#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/types.h"

class cIKWMessage2;
class cIVX9AnimationTickManager;
class cVX9PropOccupant;
class cVX9ModelMaker;
class cVX93DRender;
class cVX9CameraControl;
class cY3DCamera;

class cVX9CityViewFrame final : private cIKWGraphicSystemScene {
public:
    cVX9CityViewFrame() = default;
    cVX9CityViewFrame(const cVX9CityViewFrame&) = delete;
    cVX9CityViewFrame& operator=(const cVX9CityViewFrame&) = delete;
    ~cVX9CityViewFrame() { Stop(); }

    // True when the renderer runs (also when it ran already).
    bool Start();
    void Stop();
    // One idle pass: the view's own steps and the animations' tick, then a frame drawn and presented
    // when the picture may have changed (or the graphic system has its own reasons); false when
    // nothing runs.
    bool Draw();
    bool IsRunning() const { return mRenderer != nullptr; }
    cVX93DRender* GetRenderer() const { return mRenderer; }
    cVX9ModelMaker* GetModelMaker() const { return mModelMaker; }
    cIVX9AnimationTickManager* GetAnimationTickManager() const { return mTicks; }
    // Takes the starter props out of the city (false), so that a save does not keep them, and files
    // them in it again (true); nothing without props or while the city has no occupant manager.
    void FileStarterProps(bool filed);

private:
    class cMessages;

    // The city's part of a frame: the renderer's frame.
    void PaintScene() override;
    // What each pass does whether a frame follows or not.
    void Step();
    void StartAnimationAndModels();
    void StopAnimationAndModels();
    void PlaceStarterProps();
    uint32 CountStarterPropsInRenderer() const;
    void ReportStarterProps();
    void RemoveStarterProps();
    void DoMessage(cIKWMessage2* message);
    void UpdateAmbientLightLevel();
    // The clock's visual time as the player chose it in the preferences (day/night mode: follow the
    // clock, fixed noon or fixed midnight), applied once the city is set up.
    void ApplyDayNightMode();
    void PutViewTargetOnGround();
    void TakeCitySize();

    cIVX9AnimationTickManager* mTicks = nullptr;
    cVX9ModelMaker* mModelMaker = nullptr;
    bool mStarterPropsAsked = false;
    bool mStarterPropsPlaced = false;
    bool mStarterPropsReported = false;
    uint32 mStarterPropPasses = 0;
    std::vector<cVX9PropOccupant*> mStarterProps; // one reference each
    bool mStarterPropsOut = false;                // taken out of the city for a save
    cIKWGraphicSystem* mGraphics = nullptr;       // while the view is its scene; no reference held
    cIKWGraphicSystem2* mGraphics2 = nullptr;     // the same service's second face
    cMessages* mMessages = nullptr; // one reference; registered on message server 2 while running
    bool mTargetOnGround = false;
    cVX93DRender* mRenderer = nullptr;
    cVX9CameraControl* mControl = nullptr;
    cY3DCamera* mCamera = nullptr;
};
