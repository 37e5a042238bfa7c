// A cursor named by a cursor record (type kQPCursorRecordType) or a file path and loaded on
// demand: windows and tools keep one as a member. A record's bytes, a Windows cursor file, are read
// from the database segment that holds the key and loaded from memory; no file is written.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/text/jn_string.h"

class cJNCursor;

inline constexpr uint32 kQPCursorRecordType = 0xaa5c3144;

class cQPCursor {
public:
    cQPCursor() = default;
    // Stores the key (a type of 0 means the cursor record type) and loads.
    explicit cQPCursor(const cKWPersistResourceKey& key);
    cQPCursor(uint32 group, uint32 instance);
    // Loads the file; the holder keeps the cursor even when the file did not load.
    explicit cQPCursor(const cJNString& path);
    ~cQPCursor();
    cQPCursor(const cQPCursor&) = delete;
    cQPCursor& operator=(const cQPCursor&) = delete;

    // True when the holder has a cursor afterwards.
    bool Load();
    void Unload();
    cJNCursor* Cursor() const { return mpCursor; }

    // Records larger than this are no cursors.
    static constexpr uint32 kMaxRecordSize = 1 << 20;

private:
    cJNCursor* mpCursor = nullptr; // one reference
    cKWPersistResourceKey mKey;
    cJNString mPath;
};
