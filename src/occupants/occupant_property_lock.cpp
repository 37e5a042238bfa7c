#include "occupants/occupant_property_lock.h"

std::mutex& VX9OccupantPropertyLock() {
    static std::mutex lock;
    return lock;
}
