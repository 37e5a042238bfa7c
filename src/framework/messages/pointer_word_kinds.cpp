#include "framework/messages/pointer_word_kinds.h"

#include <mutex>
#include <set>

namespace {

struct tKinds {
    std::mutex lock;
    std::set<uint32> kinds;
};

tKinds& Kinds() {
    static tKinds kinds;
    return kinds;
}

} // namespace

namespace nKWPointerWordKinds {

void Mark(uint32 kind) {
    tKinds& k = Kinds();
    std::lock_guard<std::mutex> hold(k.lock);
    k.kinds.insert(kind);
}

bool IsMarked(uint32 kind) {
    tKinds& k = Kinds();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.kinds.count(kind) != 0;
}

} // namespace nKWPointerWordKinds
