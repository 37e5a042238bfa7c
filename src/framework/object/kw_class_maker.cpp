// Making objects of one class through factories found once (see kw_class_maker.h).
#include "framework/object/kw_class_maker.h"

#include "framework/object/kw_com.h"
#include "framework/object/kw_com_director.h"

bool cKWClassMaker::Make(uint32 iid, void** out) {
    cIKWCOM* com = KWCOM();
    if (com == nullptr)
        return false;
    // Read before looking: a change while looking shows as a new generation at the next object.
    const uint64 generation = cJNCOMDllDirector::ClassTablesGeneration();
    if (com != mCOM || generation != mGeneration) {
        mCOM = com;
        mGeneration = generation;
        auto* registry = dynamic_cast<cKWCOM*>(com);
        mDirect = false;
        if (registry != nullptr && registry->RoutesToRootDirector(mClsid)) {
            // The root director answers GetClassObject with these factories, unless more
            // directors hold the class than its list takes.
            mFactories = JNGetCOMDllDirector()->FindCachedClass(mClsid);
            mDirect = !mFactories.overflow;
        }
    }
    if (!mDirect)
        return com->GetClassObject(mClsid, iid, out);
    return cJNCOMDllDirector::MakeWithFactories(mFactories, iid, out);
}

uint32 cKWClassMaker::MakeMany(uint32 iid, void** out, uint32 count) {
    // The root director lives as long as the process: only the registry it holds may change.
    cKWCOMDirector* const root = JNGetCOMDllDirector();
    for (uint32 made = 0; made < count; ++made) {
        out[made] = nullptr;
        // What Make would find again (no registry yet, another one, new class tables, a class
        // that the registry routes elsewhere) goes through Make.
        cIKWCOM* const com = root->KWCOM();
        const bool found = com != nullptr && com == mCOM && mDirect &&
                           cJNCOMDllDirector::ClassTablesGeneration() == mGeneration;
        const bool ok = found ? cJNCOMDllDirector::MakeWithFactories(mFactories, iid, out + made) : Make(iid, out + made);
        if (!ok || out[made] == nullptr)
            return made;
    }
    return count;
}
