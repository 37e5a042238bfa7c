#include "gfx2d/draw/software_engine_factory.h"

namespace gfx2d {

cIKWDrawContextEngineFactory* NewSoftwareEngineFactory() {
    return nullptr; // the software engine draws through the span renderers, which come next
}

} // namespace gfx2d
