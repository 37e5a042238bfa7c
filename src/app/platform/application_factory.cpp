#include "app/platform/application_factory.h"

#include "app/app_names.h"
#include "app/vx9_app.h"

cKWApp* VX9CreateApplication() {
    return new cVX9App(SZ_DEFAULT_APP_TITLE);
}
