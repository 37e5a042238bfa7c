#include "util/system/process_mem_info.h"

bool GetProcessMemInfo(cProcessMemInfo* info) {
    if (!info)
        return false;
    *info = cProcessMemInfo{};
    return true;
}
