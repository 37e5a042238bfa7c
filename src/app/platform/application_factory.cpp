#include "app/platform/application_factory.h"

#include "app/vx9_app.h"

cKWApp* VX9CreateApplication() {
    return new cVX9App("Veldrane 4");
}
