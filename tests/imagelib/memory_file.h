// Test double: a file held in memory, for the image library's streams. It can be opened for reading
// or writing only, and can be told to take no more than a number of bytes (a full disk).
#pragma once

#include <cstring>
#include <vector>

#include "util/io/jn_file.h"

class cMemoryFile : public cIKWFile {
public:
    explicit cMemoryFile(std::vector<uint8> bytes = {}, int32 access = kAccessReadWrite)
        : mBytes(std::move(bytes)), mAccess(access) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWFileIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWFile*>(this);
        AddRef();
        return true;
    }
    // Held on the stack by the tests: references are counted and never delete.
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override { return mRefCount > 0 ? --mRefCount : 0; }

    bool Open(int32, int32, int32) override { return mOpen = true; }
    bool IsOpen() const override { return mOpen; }
    bool Close() override {
        const bool was = mOpen;
        mOpen = false;
        return was;
    }
    uint32 Position() const override { return mPosition; }
    uint32 Length() override { return uint32(mBytes.size()); }
    bool SetLength(uint32 length) override {
        mBytes.resize(length);
        return true;
    }
    uint32 SeekToBegin() override { return SeekToPosition(0); }
    uint32 SeekToEnd() override { return SeekToPosition(uint32(mBytes.size())); }
    uint32 SeekToRelativePosition(int32 offset) override {
        const int64 target = int64(mPosition) + offset;
        return target < 0 ? kJNInvalidSize : SeekToPosition(uint32(target));
    }
    uint32 SeekToPosition(uint32 position) override {
        if (position > mBytes.size())
            return kJNInvalidSize;
        mPosition = position;
        return position;
    }
    uint32 Seek(int32 offset, int32 origin) override {
        const int64 base = origin == 0 ? 0 : (origin == 1 ? int64(mPosition) : int64(mBytes.size()));
        const int64 target = base + offset;
        return target < 0 ? kJNInvalidSize : SeekToPosition(uint32(target));
    }
    bool Read(void* buffer, uint32 count) override {
        uint32 n = count;
        return ReadWithCount(buffer, n) && n == count;
    }
    bool ReadWithCount(void* buffer, uint32& count) override {
        if (!mOpen || (mAccess & kAccessRead) == 0) {
            count = 0;
            return false;
        }
        const uint32 left = uint32(mBytes.size()) - mPosition;
        if (count > left)
            count = left;
        if (count > 0)
            std::memcpy(buffer, mBytes.data() + mPosition, count);
        mPosition += count;
        return true;
    }
    bool Write(const void* data, uint32 count) override {
        uint32 n = count;
        return WriteWithCount(data, n) && n == count;
    }
    bool WriteWithCount(const void* data, uint32& count) override {
        if (!mOpen || (mAccess & kAccessWrite) == 0) {
            count = 0;
            return false;
        }
        const bool full = uint64(mPosition) + count > mWriteLimit;
        if (full)
            count = mPosition >= mWriteLimit ? 0 : uint32(mWriteLimit - mPosition);
        if (mBytes.size() < size_t(mPosition) + count)
            mBytes.resize(size_t(mPosition) + count);
        if (count > 0)
            std::memcpy(mBytes.data() + mPosition, data, count);
        mPosition += count;
        return !full;
    }
    bool Flush() override { return true; }
    bool Remove() override { return false; }
    bool Rename(const cIKWString&) override { return false; }
    bool Exists() override { return true; }
    bool Copy(const cIKWString&, bool) override { return false; }
    bool Copy(const cIKWFile&, bool) override { return false; }
    bool GetPath(cIKWString& out) const override {
        out.FromChar(mPath.ToChar());
        return true;
    }
    const cIKWString& GetPath() const override { return mPath; }
    const char* GetPathCStr() const override { return mPath.ToChar(); }
    bool SetPath(const cIKWString& path) override {
        mPath.FromChar(path.ToChar());
        return true;
    }
    bool SetPath(const char* path) override {
        mPath.FromChar(path);
        return true;
    }
    bool GetOpenModes(int32& access, int32& creation, int32& share) const override {
        access = mOpen ? mAccess : 0;
        creation = kOpenAlways;
        share = kShareRead;
        return mOpen;
    }
    bool GetBuffering(uint32& readSize, uint32& writeSize) const override {
        readSize = writeSize = 0;
        return false;
    }
    bool SetBuffering(uint32, uint32) override { return true; }

    // Takes no byte past this position.
    void SetWriteLimit(uint64 limit) { mWriteLimit = limit; }
    const std::vector<uint8>& Bytes() const { return mBytes; }
    uint32 RefCount() const { return mRefCount; }

private:
    std::vector<uint8> mBytes;
    cJNString mPath;
    uint32 mPosition = 0;
    uint32 mRefCount = 0;
    uint64 mWriteLimit = ~uint64(0);
    int32 mAccess;
    bool mOpen = true;
};
