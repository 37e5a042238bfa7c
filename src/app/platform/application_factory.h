// The one place that names the game's application class: start-up makes the application object
// through it.
#pragma once

class cKWApp;

// A new application object titled SZ_DEFAULT_APP_TITLE (app_names.h). The caller owns it and
// deletes it once the framework has let go of it.
cKWApp* VX9CreateApplication();
