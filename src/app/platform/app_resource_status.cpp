#include "app/platform/app_resource_status.h"

bool gbAppResourcesInitializedOK = true;
uint32 gbAppResourceErrorLanguage = 0;
