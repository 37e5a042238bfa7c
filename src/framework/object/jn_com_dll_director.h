// Class-factory directors: each module makes its creatable classes known through one director,
// which maps class ids to factory functions. Directors form a tree under the root director; a
// lookup asks a director's descendants before its own table.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/core/kw_framework_hooks.h"
#include "util/text/jn_string.h"

class cIKWCOM;
class cIKWFrameWork;

inline constexpr uint32 kIKWCOMDirectorIID = 0xa21ee941;

class cIKWCOMDirector : public cIKWUnknown {
public:
    using tEnumCallback = void (*)(uint32 clsid, uint32 version, void* context);

    virtual bool InitializeCOM(cIKWCOM* com, const cIKWString& libraryPath) = 0;
    virtual bool OnStart(cIKWCOM* com) = 0;
    virtual void EnumClassObjects(tEnumCallback callback, void* context) = 0;
    virtual bool GetClassObject(uint32 clsid, uint32 iid, void** out) = 0;
    virtual bool CanUnloadNow() = 0;
    virtual bool OnUnload() = 0;
    virtual uint32 RefCount() = 0;
    virtual uint32 RemoveRef() = 0;
    virtual cIKWFrameWork* FrameWork() = 0;
    virtual cIKWCOM* KWCOM() = 0;
    virtual uint32 GetDirectorID() const = 0;
    virtual bool GetLibraryPath(cIKWString& out) = 0;
    virtual uint32 GetHeapAllocatedSize() = 0;

protected:
    ~cIKWCOMDirector() = default;
};

// The base of every module's director. Directors are static objects with the lifetime of the
// process: Release only lowers the count and never destroys.
class cJNCOMDllDirector : public cIKWCOMDirector, public cIKWFrameWorkHooks {
public:
    // Factory kinds. A plain factory returns a new object whose count is still 0; an interface
    // factory makes the object and answers the interface itself.
    using tPlainFactory = cIKWUnknown* (*)();
    using tInterfaceFactory = bool (*)(uint32 iid, void** out);

    cJNCOMDllDirector() = default;
    cJNCOMDllDirector(const cJNCOMDllDirector&) = delete;
    cJNCOMDllDirector& operator=(const cJNCOMDllDirector&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override { return RemoveRef(); }

    bool InitializeCOM(cIKWCOM* com, const cIKWString& libraryPath) override;
    bool OnStart(cIKWCOM*) override { return true; }
    void EnumClassObjects(tEnumCallback callback, void* context) override;
    bool GetClassObject(uint32 clsid, uint32 iid, void** out) override;
    bool CanUnloadNow() override;
    bool OnUnload() override { return true; }
    uint32 RefCount() override { return mRefCount; }
    uint32 RemoveRef() override;
    cIKWFrameWork* FrameWork() override { return mpFrameWork; }
    cIKWCOM* KWCOM() override { return mpCOM; }
    bool GetLibraryPath(cIKWString& out) override;
    uint32 GetHeapAllocatedSize() override { return 0; }

    virtual ~cJNCOMDllDirector() = default;

    bool PreFrameWorkInit() override { return true; }
    bool PreAppInit() override { return true; }
    bool PostAppInit() override { return true; }
    bool PreAppShutdown() override { return true; }
    bool PostAppShutdown() override { return true; }
    bool PostSystemServiceShutdown() override { return true; }
    bool AbortiveQuit() override { return true; }
    bool OnInstall() override { return true; }

    // Enters a class; a class id already in this director's table keeps its first factory.
    void AddCls(uint32 clsid, tPlainFactory factory);
    void AddCls(uint32 clsid, tInterfaceFactory factory);
    // Puts a new factory in place of the one this director's table holds for `clsid`, so a module
    // can take over a class that was registered before its code existed. The class stays in this
    // director; false, and nothing changes, when this director's own table does not hold the id or
    // the factory is null.
    bool ReplaceCls(uint32 clsid, tPlainFactory factory);
    bool ReplaceCls(uint32 clsid, tInterfaceFactory factory);
    // True when this director's own table (not a descendant's) holds the class id.
    bool HasCls(uint32 clsid) const { return mClasses.count(clsid) != 0; }

    // Attaches a child director: it is connected to this director's registry and library path,
    // and its classes are found through this director from then on. Lookups go depth first,
    // descendants before their ancestor and earlier children before later ones, so a child's
    // own children win over the child, and the child wins over this director. A director that is
    // already reachable from this one is not attached again, and neither is one that would make
    // a cycle; both return false, as does a null child. The lookup reads each director's own class
    // table, so a director shows every class once however the tree was put together.
    bool AddDirector(cJNCOMDllDirector* child);

    // The directly attached children, in the order they were added.
    const std::vector<cJNCOMDllDirector*>& Children() const { return mChildren; }

    // Drops the registry (and its framework) from this director and its descendants when it is
    // `com`; the registry calls it as it goes away.
    void ForgetCOM(cIKWCOM* com);

    struct tFactory {
        tPlainFactory plain = nullptr;
        tInterfaceFactory withInterface = nullptr;
    };

    // The factories a lookup of one class id tries, in lookup order (the class's entries in the
    // tables of every director reachable from this one). Lookups keep them per class id so that a
    // class's factories are found once, not once per object made; the cache is dropped whenever
    // any director's table or any director's children change (the class tables' generation counts
    // those changes).
    static constexpr uint32 kCachedFactories = 3;
    struct tCachedClass {
        tFactory factories[kCachedFactories];
        uint32 count = 0;
        bool overflow = false; // more directors hold the class than fit: look them up each time
    };
    // The factories a lookup of `clsid` through this director tries, as GetClassObject finds them.
    tCachedClass FindCachedClass(uint32 clsid);
    // Makes an object through the first of the factories that makes one with the interface; false
    // when none does. The list must not have overflowed.
    static bool MakeWithFactories(const tCachedClass& factories, uint32 iid, void** out);

    // A count that moves on whenever any director's table or tree, or the class registry's map of
    // classes to libraries, changes: what was found about a class under one value holds while the
    // count keeps it.
    static uint64 ClassTablesGeneration() { return sGeneration.load(std::memory_order_acquire); }
    static void ClassTablesChanged() { sGeneration.fetch_add(1, std::memory_order_acq_rel); }

protected:
    cIKWCOM* mpCOM = nullptr;
    cIKWFrameWork* mpFrameWork = nullptr;

private:
    static std::atomic<uint64> sGeneration;
    static void Changed() { ClassTablesChanged(); }

    // Every director reachable from this one, each once, in lookup order.
    void CollectLookupOrder(std::vector<cJNCOMDllDirector*>& order);
    bool Reaches(const cJNCOMDllDirector* other) const;
    bool MakeFromOwnTable(uint32 clsid, uint32 iid, void** out) const;

    uint32 mRefCount = 0;
    cJNString mLibraryPath;
    std::vector<cJNCOMDllDirector*> mChildren;
    std::map<uint32, tFactory> mClasses;
    std::mutex mCacheLock;
    uint64 mCacheGeneration = 0;
    std::unordered_map<uint32, tCachedClass> mCache;
};
