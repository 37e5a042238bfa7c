#include "terrain/view/terrain_view_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "terrain/view/lnd_terrain_view_3d.h"

bool VX9RegisterTerrainViewClasses() {
    return VX9GetCOMDirector()->ReplaceCls(kLNDTerrainView3DCLSID, &KWCOM_CreatecLNDTerrainView3D);
}
