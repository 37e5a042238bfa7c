#include "ui/controls/graphs/graph_fonts.h"

#include "framework/core/jn_service_accessors.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "util/text/jn_string.h"

namespace nKWGraphs {

cIKWFont* AcquireFont(const char* name, const char* fallback, uint32 size) {
    cIKWFontSys* fonts = JN::FO();
    if (fonts == nullptr)
        return nullptr;
    cIKWFont* font = fonts->FontAcquire(cJNString(name), 0, size, 0, true);
    return font != nullptr ? font : fonts->FontAcquire(cJNString(fallback), 0, size, 0, true);
}

} // namespace nKWGraphs
