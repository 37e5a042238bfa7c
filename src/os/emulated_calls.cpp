#include "os/emulated_calls.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int32 InterlockedIncrement(volatile int32* value) {
    std::atomic_ref<int32> counter(*const_cast<int32*>(value));
    return counter.fetch_add(1) + 1;
}

int32 InterlockedDecrement(volatile int32* value) {
    std::atomic_ref<int32> counter(*const_cast<int32*>(value));
    return counter.fetch_sub(1) - 1;
}

int closesocket(int socket) {
    return ::close(socket);
}

int ioctlsocket(int socket, unsigned long request, void* argument) {
    return ::ioctl(socket, request, argument);
}

int32 WSAErrorFromErrno(int error) {
    // The Windows-sockets codes are 10000 + the BSD error number; Linux numbers the same errors
    // differently, so each is mapped by meaning.
    switch (error) {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    case EWOULDBLOCK:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    case EUSERS:
        return 10068;
    case EDQUOT:
        return 10069;
    case ESTALE:
        return 10070;
    case EREMOTE:
        return 10071;
    default:
        return error;
    }
}

int32 WSAGetLastError() {
    return WSAErrorFromErrno(errno);
}

namespace emulated {

int setenv(const char* name, const char* value, int overwrite) {
    if (!name || !*name || std::strchr(name, '=') || !value)
        return 0;
    return ::setenv(name, value, overwrite) == 0 ? 1 : 0;
}

const char* fcvt(double value, int places, int* point, int* negative) {
    thread_local std::string digits;
    if (places < 0)
        places = 0;
    if (negative)
        *negative = std::signbit(value) ? 1 : 0;
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || !std::isfinite(magnitude)) {
        digits.assign(static_cast<size_t>(places > 0 ? places : 1), '0');
        if (!std::isfinite(magnitude))
            digits = std::isnan(magnitude) ? "nan" : "inf";
        if (point)
            *point = 0;
        return digits.c_str();
    }
    // The exact binary value rounded to the places, always with '.' for the point: "%f" would
    // write the decimal comma of a locale that a library or a script has set.
    std::string text(static_cast<size_t>(places) + 320, '\0'); // 309 integer digits at most
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, places);
    text.resize(static_cast<size_t>(written.ptr - text.data()));
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    int decimalPoint = static_cast<int>(whole.size());
    digits = whole + fraction;
    if (whole == "0") {
        // Leading zeros are not digits of the result: the point moves left past them.
        size_t zeros = 0;
        while (zeros < digits.size() && digits[zeros] == '0')
            ++zeros;
        digits.erase(0, zeros);
        decimalPoint -= static_cast<int>(zeros);
    }
    if (point)
        *point = decimalPoint;
    return digits.c_str();
}

void bzero(void* buffer, uint64 size) {
    if (buffer && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
}

namespace {

signed char LowerAscii(char c) {
    return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

} // namespace

int stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const signed char x = LowerAscii(*a);
        const signed char y = LowerAscii(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

char* strlwr(char* text) {
    if (text)
        for (char* p = text; *p; ++p)
            *p = static_cast<char>(LowerAscii(*p));
    return text;
}

} // namespace emulated
