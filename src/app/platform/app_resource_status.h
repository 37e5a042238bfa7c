// How the application's resource set-up went, for the report after the framework has returned:
// the application clears gbAppResourcesInitializedOK when its resources cannot be set up and puts the
// language id the message must be shown in into gbAppResourceErrorLanguage.
#pragma once

#include "ground/types.h"

extern bool gbAppResourcesInitializedOK;
extern uint32 gbAppResourceErrorLanguage;
