// What the system tells about itself and the player's account: the kernel's name and release, the
// memory, the user's names and the machine's host name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The kernel's name ("Linux") and release ("6.1.0-18-amd64"), as uname gives them. False when the
// system gives none.
bool KernelNameAndRelease(std::string& name, std::string& release);

// The machine's memory and the part of it free now, in bytes, as sysinfo gives them. False when the
// system gives none (or a total of 0).
bool SystemMemoryBytes(uint64_t& total, uint64_t& free);

// The comment field (GECOS: the full name, then other fields after commas) and the login name of the
// user running the game. False when the account is not found.
bool UserAccountNames(std::string& comment, std::string& login);

// The machine's host name into `out` (at most `size` - 1 bytes and a terminating zero). False with
// errno set when the system gives none.
bool HostName(char* out, std::size_t size);

} // namespace platform
