#include "props/vx9_register_props_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "props/vx_24bit_rgb_color_customizer.h"
#include "props/vx_exemplar_cache.h"
#include "props/vx_res_exemplar_factory.h"

namespace {

template <typename tFace, typename tClass> cIKWUnknown* Make() {
    return static_cast<tFace*>(new tClass);
}

} // namespace

bool VX9RegisterPropsClasses() {
    cJNCOMDllDirector* director = GetVX9ResourceLibCOMDirector();
    bool all = true;
    all &= director->ReplaceCls(kVXResExemplarFactoryCLSID,
                                &Make<cIKWPersistResourceFactory, cVXResExemplarFactory>);
    all &= director->ReplaceCls(kVXResExemplarCohortFactoryCLSID,
                                &Make<cIKWPersistResourceFactory, cVXResExemplarCohortFactory>);
    all &= director->ReplaceCls(kVXExemplarCacheCLSID, &Make<cIKWSystemService, cVXExemplarCache>);
    all &= director->ReplaceCls(kVX24BitRGBColorCustomizerCLSID, &cVX24BitRGBColorCustomizer::Create);
    return all;
}
