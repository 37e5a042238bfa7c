#include "tools/data_packer/source_files.h"

#include <algorithm>
#include <type_traits>

namespace fs = std::filesystem;

namespace {

template <class tIterator>
void Collect(const fs::path& sources, const fs::path& root, const std::string& extension, eVXSourceEntry kind,
             std::vector<tVXPackError>& errors, std::vector<fs::path>& found) {
    std::error_code ec;
    tIterator it(root, ec);
    for (const tIterator end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const bool named = extension.empty() || path.extension() == extension;
        // The walk does not follow a link to a folder (it may lead round in a circle), so what
        // the folder holds would be left out without a word.
        std::error_code linkError;
        if (std::is_same_v<tIterator, fs::recursive_directory_iterator> && it->is_symlink(linkError) &&
            fs::is_directory(path, linkError) && !(kind == eVXSourceEntry::kFolder && named)) {
            errors.push_back({path.lexically_relative(sources).generic_string(), 0,
                              "is a link to a folder, which is not followed: put the folder itself here"});
            continue;
        }
        if (!named)
            continue;
        std::error_code statusError;
        const fs::file_status status = it->status(statusError);
        if (statusError || !fs::exists(status)) {
            errors.push_back({path.lexically_relative(sources).generic_string(), 0, "cannot be read"});
            continue;
        }
        if (kind == eVXSourceEntry::kFile ? fs::is_regular_file(status) : fs::is_directory(status))
            found.push_back(path);
        else if (!extension.empty()) // named as a source of its kind, it would be left out silently
            errors.push_back({path.lexically_relative(sources).generic_string(), 0,
                              kind == eVXSourceEntry::kFile
                                  ? "is a folder, where a " + extension + " source is a file"
                                  : "is no folder, where a " + extension + " source is a folder"});
    }
    // A folder that cannot be listed (at the root or below it) would leave out all it holds.
    if (ec)
        errors.push_back({root.lexically_relative(sources).generic_string(), 0,
                          "cannot be read (" + ec.message() + ")"});
}

} // namespace

std::vector<fs::path> VXListSources(const fs::path& sources, const fs::path& root, const std::string& extension,
                                    bool recursive, eVXSourceEntry kind, std::vector<tVXPackError>& errors) {
    std::vector<fs::path> found;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return found;
    if (recursive)
        Collect<fs::recursive_directory_iterator>(sources, root, extension, kind, errors, found);
    else
        Collect<fs::directory_iterator>(sources, root, extension, kind, errors, found);
    std::sort(found.begin(), found.end());
    return found;
}
