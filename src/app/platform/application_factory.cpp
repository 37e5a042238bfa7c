#include "app/platform/application_factory.h"

#include "framework/core/kw_app.h"

cKWApp* VX9CreateApplication() {
    return new cKWApp("Veldrane 4");
}
