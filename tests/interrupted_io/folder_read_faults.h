// A folder whose listing fails part-way, made on purpose: while a FolderReadFault lives, every
// listing of the folder it names gives its first entry, then answers an I/O error (as a failing disk
// or a network folder does). Other folders read as usual.
#pragma once

#include <cstdint>
#include <string>

namespace iofaults {

class FolderReadFault {
public:
    explicit FolderReadFault(const std::string& folder);
    ~FolderReadFault();
    FolderReadFault(const FolderReadFault&) = delete;
    FolderReadFault& operator=(const FolderReadFault&) = delete;

    // The readdir calls failed so far.
    static uint64_t Made();
};

} // namespace iofaults
