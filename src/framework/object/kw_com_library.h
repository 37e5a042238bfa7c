// A code library known by its path, with the director that registers its classes once loaded.
#pragma once

#include "util/text/jn_string.h"

class cIKWCOMDirector;

inline constexpr uint32 kIKWCOMLibraryIID = 0x07d4922e;

// Every code library exports this C function; it returns the library's class director, which lives
// as long as the library stays loaded.
inline constexpr const char* kKWCOMLibraryEntrySymbol = "KWGetCOMDllDirector";
using tKWCOMLibraryEntry = cIKWCOMDirector* (*)();

class cIKWCOMLibrary : public cIKWUnknown {
public:
    virtual bool GetPath(cIKWString& out) const = 0;
    virtual cIKWCOMDirector* GetDirector() const = 0;
    virtual void* GetHandle() const = 0;
    virtual bool IsLoaded() const = 0;

protected:
    ~cIKWCOMLibrary() = default;
};

// Owned by the class registry; Release only counts and never destroys.
class cKWCOMLibrary : public cIKWCOMLibrary {
public:
    explicit cKWCOMLibrary(const cIKWString& path) : mPath(path) {}
    virtual ~cKWCOMLibrary() = default;
    cKWCOMLibrary(const cKWCOMLibrary&) = delete;
    cKWCOMLibrary& operator=(const cKWCOMLibrary&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override { return mRefCount > 0 ? --mRefCount : 0; }

    bool GetPath(cIKWString& out) const override;
    cIKWCOMDirector* GetDirector() const override { return mpDirector; }
    void* GetHandle() const override { return mpHandle; }
    bool IsLoaded() const override { return mLoaded; }

    // Opens the library (dlopen) and takes its director from the entry function; false, with the
    // reason on the console, when the file cannot be loaded or has no director.
    bool Load();
    bool Free();

    const cJNString& Path() const { return mPath; }
    uint32 RefCount() const { return mRefCount; }
    // Whether the library loaded when it was added and the registry took its classes (it stays
    // so once freed: its classes are still offered and load it again when asked for).
    bool OffersClasses() const { return mOffersClasses; }
    void SetOffersClasses() { mOffersClasses = true; }

private:
    bool mLoaded = false;
    bool mOffersClasses = false;
    uint32 mRefCount = 0;
    cIKWCOMDirector* mpDirector = nullptr;
    cJNString mPath;
    void* mpHandle = nullptr;
};
