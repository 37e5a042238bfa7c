#include "imagelib/factory/dravo_module_lock.h"

std::recursive_mutex& DravoModuleLock() {
    static std::recursive_mutex lock;
    return lock;
}
