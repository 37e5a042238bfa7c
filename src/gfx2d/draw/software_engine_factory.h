// The factory of the software draw engine, which draws into any in-memory buffer. The draw system
// puts it last in its factory list, so every buffer can be drawn to whatever else is installed.
#pragma once

class cIKWDrawContextEngineFactory;

namespace gfx2d {

// A new factory with no reference held (the caller takes the first), or null while this build has
// no software engine.
cIKWDrawContextEngineFactory* NewSoftwareEngineFactory();

} // namespace gfx2d
