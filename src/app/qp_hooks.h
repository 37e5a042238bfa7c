// The application's side of the cached pointers of namespace QP (framework/core/qp_pointers.h):
// the hooks that fill them at fixed points of the application's life, and the folder accessors.
#pragma once

class cIVX9App;
class cIKWString;
class cIKWUnknown;

namespace QP {

// The application's constructor: spVX9 = app.
bool OnAppCreate(cIVX9App* app);
// The application's init, once the feature manager exists: the application and framework pointers.
bool OnAppInit1();
// The application's init, after its window set-up: the game-window pointers.
bool OnAppInit2();
// The application's destructor: when `app` is the cached application, clears it and every
// application and framework pointer, so that nothing reaches a dead object.
bool OnAppDestroy(cIVX9App* app);

// The application's folders; `out` is left unchanged without an application.
void AppDirectory(cIKWString& out);
void DataDirectory(cIKWString& out);
void PluginDirectory(cIKWString& out);
void UserDataDirectory(cIKWString& out);

// Framework services fetched on every call, without a reference; null when absent.
cIKWUnknown* ATM();
cIKWUnknown* ORVU();

} // namespace QP
