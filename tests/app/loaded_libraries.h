// The code libraries the object model has loaded, by path, in the order it keeps them: what the
// application's tests check after start-up to see which plug-ins were taken and which were left.
#pragma once

#include <string>
#include <vector>

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/kw_com_library.h"
#include "util/text/jn_string.h"

namespace apptest {

inline std::vector<std::string> LoadedLibraryPaths() {
    std::vector<std::string> paths;
    KWCOM()->EnumerateLibraries(
        [](cIKWCOMLibrary* library, void* context) {
            cJNString path;
            library->GetPath(path);
            if (library->IsLoaded())
                static_cast<std::vector<std::string>*>(context)->push_back(path.str());
            return true;
        },
        &paths);
    return paths;
}

} // namespace apptest
