#include "platform/desktop/x11_request_size.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/desktop/x11_own_connection.h"

namespace platform {
namespace {

// A request is counted in 4-byte words; a property change holds 24 bytes besides its data, and 4
// more when the request is longer than the plain limit. The rest is kept as a margin.
constexpr std::size_t kRequestOverheadBytes = 64;
// Every server takes requests of up to 65,535 words.
constexpr long kPlainRequestWords = 65535;

std::size_t BytesOf(long words) {
    return static_cast<std::size_t>(words) * 4 - kRequestOverheadBytes;
}

long AskLargestRequestWords() {
    // The limit is the server's, the same for every client.
    return AskOwnX11Connection(0L, [](void* library, void* display) {
        using RequestSize = long (*)(void*);
        const auto plain = reinterpret_cast<RequestSize>(::dlsym(library, "XMaxRequestSize"));
        const auto extended = reinterpret_cast<RequestSize>(::dlsym(library, "XExtendedMaxRequestSize"));
        if (plain == nullptr || extended == nullptr)
            return 0L;
        const long words = extended(display); // 0 when the server has no big requests
        return words != 0 ? words : plain(display);
    });
}

} // namespace

std::size_t X11LargestPropertyBytes() {
    static std::mutex mutex;
    static std::string askedDisplay;
    static std::size_t bytes = 0;
    const char* display = std::getenv("DISPLAY");
    const std::string name = display != nullptr ? display : "";
    std::lock_guard<std::mutex> lock(mutex);
    if (bytes == 0 || name != askedDisplay) {
        const long words = AskLargestRequestWords();
        bytes = BytesOf(words >= kPlainRequestWords ? words : kPlainRequestWords);
        askedDisplay = name;
    }
    return bytes;
}

} // namespace platform
