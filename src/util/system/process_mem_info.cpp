#include "util/system/process_mem_info.h"

#include <cstdio>
#include <cstring>

namespace {

uint32 Clamp32(unsigned long long value) {
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32>(value);
}

} // namespace

bool GetProcessMemInfo(cProcessMemInfo* info) {
    if (!info)
        return false;
    *info = cProcessMemInfo{};
    // The kernel's own figures of this process: sizes in kibibytes, as the status file gives them.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    bool resident = false;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned long long value = 0;
        if (std::sscanf(line, "VmRSS: %llu", &value) == 1) {
            info->resident = Clamp32(value);
            resident = true;
        } else if (std::sscanf(line, "VmHWM: %llu", &value) == 1) {
            info->peakResident = Clamp32(value);
        } else if (std::sscanf(line, "VmSwap: %llu", &value) == 1) {
            info->swapUse = Clamp32(value);
        }
    }
    std::fclose(status);
    // The kernel keeps no peak of the swap use: the peak is the use now at least.
    info->peakSwapUse = info->swapUse;
    if (info->peakResident < info->resident)
        info->peakResident = info->resident;
    // Faults, minor and major, are fields 10 and 12 of the stat line, after the command name in
    // parentheses (which may itself hold blanks and parentheses: the last one closes it).
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (stat != nullptr) {
        char text[1024];
        const size_t length = std::fread(text, 1, sizeof text - 1, stat);
        text[length] = '\0';
        std::fclose(stat);
        if (const char* close = std::strrchr(text, ')')) {
            unsigned long long minor = 0, major = 0;
            if (std::sscanf(close + 1, " %*c %*d %*d %*d %*d %*d %*u %llu %*u %llu", &minor, &major) == 2)
                info->pageFaultCount = Clamp32(minor + major);
        }
    }
    return resident;
}
