#include "gfx2d/test_picture_folders.h"

#include <cstdlib>
#include <filesystem>

std::string ExpectedPicturePath(const std::string& folder, const std::string& name) {
    const std::filesystem::path data = std::filesystem::path("tests") / "data" / folder;
    std::error_code ignored;
    for (std::filesystem::path start : {std::filesystem::read_symlink("/proc/self/exe", ignored),
                                        std::filesystem::absolute(__FILE__, ignored)})
        for (std::filesystem::path at = start; !at.empty() && at != at.parent_path(); at = at.parent_path())
            if (std::filesystem::is_directory(at / data, ignored))
                return (at / data / name).string();
    return (data / name).string();
}

std::string ActualPicturePath(const std::string& folder, const std::string& name) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::filesystem::path at = std::filesystem::path(tmp != nullptr ? tmp : ".") / folder;
    std::error_code ignored;
    std::filesystem::create_directories(at, ignored);
    return (at / name).string();
}
