// The file-name converter interface and its default implementation, which turns a file name into a
// key with the hexadecimal-field rules of a folder segment and the segment's extension map.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWString;
class cIKWPersistDBSegmentDirectoryFiles;

class cIKWFileNameToResKeyConverter : public cIKWUnknown {
public:
    virtual bool IsFileNameValid(const cIKWString& fileName) = 0;
    virtual bool FileNameToKey(const cIKWString& fileName, cKWPersistResourceKey& key) = 0;
    virtual bool KeyToFileName(const cKWPersistResourceKey& key, cIKWString& fileName) = 0;
    // The segment whose extension map and group the converter uses; not counted.
    virtual void SetDBSegment(cIKWPersistDBSegmentDirectoryFiles* segment) = 0;

protected:
    ~cIKWFileNameToResKeyConverter() = default;
};

// Reference counting is supplied by the class that derives from this one.
class cKWFileNameToResKeyConverterDefault : public cIKWFileNameToResKeyConverter {
public:
    virtual ~cKWFileNameToResKeyConverterDefault() = default;

    // Whether FileNameToKey accepts the name.
    bool IsFileNameValid(const cIKWString& fileName) override;
    // Splits the name at its last dot; the fields of the part before it (under this converter's own
    // position flags) give instance and group, the segment's map gives the type of the extension
    // and the segment's group id stands in for a missing group. False without a segment, a dot,
    // fields or a type.
    bool FileNameToKey(const cIKWString& fileName, cKWPersistResourceKey& key) override;
    // The name a folder segment gives a new record of the key; false without a segment or an
    // extension for the key's type.
    bool KeyToFileName(const cKWPersistResourceKey& key, cIKWString& fileName) override;
    void SetDBSegment(cIKWPersistDBSegmentDirectoryFiles* segment) override { mpSegment = segment; }

    void SetAllowedIDPositions(bool atStart, bool atEnd) {
        mIdAtStartAllowed = atStart;
        mIdAtEndAllowed = atEnd;
    }

private:
    cIKWPersistDBSegmentDirectoryFiles* mpSegment = nullptr;
    bool mIdAtStartAllowed = true;
    bool mIdAtEndAllowed = false;
};
