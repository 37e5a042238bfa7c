#include "persist/packed/packed_file_records.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "persist/packed/dbpf_format.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/segment_lock_hold.h"
#include "util/io/jn_file.h"

namespace {

constexpr uint64 kMaxPosition = 0xFFFFFFFEull;
// Writes at the end of fewer bytes append without a separate size change.
constexpr uint32 kSmallAppend = 64;

} // namespace

// ---------------------------------------------------------------------------------------------

cKWDBRecordPackedFile::cKWDBRecordPackedFile(Kind kind, const cKWPersistResourceKey& key,
                                             cKWDBSegmentPackedFile* segment)
    : cKWPersistDBSerialRecord(key, segment ? segment->AsIKWPersistDBSegment() : nullptr, true), mKind(kind),
      mpPackedFile(segment), mpLockOwner(segment ? segment->AsIKWPersistDBSegment() : nullptr) {
    SetAccessFlags(kind == kWrite ? kKWPersistRecordAccessRead | kKWPersistRecordAccessWrite
                                  : kKWPersistRecordAccessRead);
    if (mpLockOwner)
        mpLockOwner->AddRef();
}

cKWDBRecordPackedFile::~cKWDBRecordPackedFile() {
    if (mpLockOwner)
        mpLockOwner->Release();
}


void cKWDBRecordPackedFile::DoPostClose() {
    SetAccessFlags(0);
    mpPackedFile = nullptr;
    ReleaseSegment();
}

// ---------------------------------------------------------------------------------------------
// Read-through record

cKWDBReadRecordPackedFile::cKWDBReadRecordPackedFile(uint32 offset, uint32 size,
                                                     const cKWPersistResourceKey& key,
                                                     cKWDBSegmentPackedFile* segment)
    : cKWDBRecordPackedFile(kReadThrough, key, segment), mOffset(offset), mSize(size) {}

bool cKWDBReadRecordPackedFile::GetFieldVoid(void* buffer, uint32 n) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable() || uint64(mPosition) + n > mSize)
        return false;
    if (!mpPackedFile->ReadFileSpan(buffer, mOffset + mPosition, n))
        return false;
    mPosition += n;
    return true;
}

bool cKWDBReadRecordPackedFile::SetFieldVoid(const void*, uint32) {
    const cKWSegmentLockHold held(LockOwner());
    return false;
}

uint32 cKWDBReadRecordPackedFile::GetSize() {
    const cKWSegmentLockHold held(LockOwner());
    return IsUsable() ? mSize : kJNInvalidSize;
}

bool cKWDBReadRecordPackedFile::SetSize(uint32) {
    const cKWSegmentLockHold held(LockOwner());
    return false;
}

uint32 cKWDBReadRecordPackedFile::GetPosition() {
    const cKWSegmentLockHold held(LockOwner());
    return IsUsable() ? mPosition : kJNInvalidSize;
}

bool cKWDBReadRecordPackedFile::SeekAbsolute(uint32 position) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable() || position >= mSize)
        return false;
    mPosition = position;
    return true;
}

bool cKWDBReadRecordPackedFile::SeekRelative(int32 delta) {
    const cKWSegmentLockHold held(LockOwner());
    const int64 target = int64(mPosition) + delta;
    if (!IsUsable() || target < 0 || uint64(target) >= mSize)
        return false;
    mPosition = uint32(target);
    return true;
}

void cKWDBReadRecordPackedFile::DoPostClose() {
    cKWDBRecordPackedFile::DoPostClose();
    mPosition = 0;
}

// ---------------------------------------------------------------------------------------------
// Memory record

cKWDBReadRecordRAM::cKWDBReadRecordRAM(SharedMemoryPointer block, const cKWPersistResourceKey& key,
                                       cKWDBSegmentPackedFile* segment)
    : cKWDBRecordPackedFile(kMemory, key, segment),
      mBlock(block ? std::move(block) : std::make_shared<std::vector<uint8>>()) {}

bool cKWDBReadRecordRAM::GetFieldVoid(void* buffer, uint32 n) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable() || uint64(mPosition) + n > mBlock->size())
        return false;
    if (n != 0)
        std::memcpy(buffer, mBlock->data() + mPosition, n);
    mPosition += n;
    return true;
}

bool cKWDBReadRecordRAM::SetFieldVoid(const void* buffer, uint32 n) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable() || uint64(mPosition) + n > mBlock->size())
        return false;
    if (n != 0)
        std::memcpy(mBlock->data() + mPosition, buffer, n);
    mPosition += n;
    return true;
}

uint32 cKWDBReadRecordRAM::GetSize() {
    const cKWSegmentLockHold held(LockOwner());
    return IsUsable() ? uint32(mBlock->size()) : kJNInvalidSize;
}

bool cKWDBReadRecordRAM::SetSize(uint32) {
    const cKWSegmentLockHold held(LockOwner());
    return false;
}

uint32 cKWDBReadRecordRAM::GetPosition() {
    const cKWSegmentLockHold held(LockOwner());
    return IsUsable() ? mPosition : kJNInvalidSize;
}

bool cKWDBReadRecordRAM::SeekAbsolute(uint32 position) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable() || position >= mBlock->size())
        return false;
    mPosition = position;
    return true;
}

bool cKWDBReadRecordRAM::SeekRelative(int32 delta) {
    const cKWSegmentLockHold held(LockOwner());
    const int64 target = int64(mPosition) + delta;
    if (!IsUsable() || target < 0 || uint64(target) >= mBlock->size())
        return false;
    mPosition = uint32(target);
    return true;
}

namespace {
// The block every closed record holds, made as the program starts (or at a first close before
// that) and never destroyed: a record closes from destructors, also those of objects that live
// until the program ends, and letting go of its bytes must need no memory (a throw there ends the
// program).
const std::shared_ptr<std::vector<uint8>>& ClosedBlock() {
    static const auto* const block =
        new std::shared_ptr<std::vector<uint8>>(std::make_shared<std::vector<uint8>>());
    return *block;
}
[[maybe_unused]] const bool gClosedBlockMade = (ClosedBlock(), true);
} // namespace

void cKWDBReadRecordRAM::DoPostClose() {
    cKWDBRecordPackedFile::DoPostClose();
    mBlock = ClosedBlock();
    mPosition = 0;
}

// ---------------------------------------------------------------------------------------------
// Write record

cKWDBWriteRecordPackedFile::cKWDBWriteRecordPackedFile(const cKWPersistResourceKey& key,
                                                       cKWDBSegmentPackedFile* segment)
    : cKWDBRecordPackedFile(kWrite, key, segment) {
    mBuffer.reserve(128);
}

cKWDBWriteRecordPackedFile::cKWDBWriteRecordPackedFile(const uint8* data, uint32 size,
                                                       const cKWPersistResourceKey& key,
                                                       cKWDBSegmentPackedFile* segment)
    : cKWDBRecordPackedFile(kWrite, key, segment), mBuffer(data, data + size) {}

cKWDBWriteRecordPackedFile::~cKWDBWriteRecordPackedFile() {
    DropFile();
}

void cKWDBWriteRecordPackedFile::DropFile() {
    if (!mFile)
        return;
    mFile->Close();
    mFile->Remove();
    mFile.reset();
}

bool cKWDBWriteRecordPackedFile::Spill() {
    mSpillTried = true;
    cJNString name;
    name.Sprintf("Record_%08x_", mKey.mType);
    if (!cJNFile::MakeTempPathName(name, nullptr))
        return false;
    mFile = std::make_unique<cJNFile>(name);
    if (!mFile->Open(cIKWFile::kAccessReadWrite, cIKWFile::kOpenAlways, cIKWFile::kShareRead) ||
        !mFile->SetLength(0)) {
        mFile.reset();
        cJNFile::Remove(name);
        return false;
    }
    return true;
}

bool cKWDBWriteRecordPackedFile::Load(uint32 offset, uint32 size) {
    mBuffer.clear();
    mPosition = 0;
    if (size == 0)
        return true;
    if (!mpPackedFile)
        return false;
    if (size > kMemoryLimit && Spill()) {
        std::vector<uint8> piece(kDBPFCopyPieceSize);
        bool ok = true;
        for (uint32 done = 0; ok && done < size;) {
            const uint32 n = std::min(kDBPFCopyPieceSize, size - done);
            ok = mpPackedFile->ReadFileSpan(piece.data(), offset + done, n) && mFile->Write(piece.data(), n);
            done += n;
        }
        if (ok && mFile->SeekToBegin() == 0)
            return true;
        DropFile();
    }
    try {
        mBuffer.resize(size);
    } catch (const std::bad_alloc&) {
        mBuffer.clear();
        return false;
    }
    if (!mpPackedFile->ReadFileSpan(mBuffer.data(), offset, size)) {
        mBuffer.clear();
        return false;
    }
    return true;
}

bool cKWDBWriteRecordPackedFile::GetFieldVoid(void* buffer, uint32 n) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable())
        return false;
    if (mFile) {
        const uint32 at = mFile->Position();
        if (uint64(at) + n > mFile->Length())
            return false;
        if (mFile->Read(buffer, n))
            return true;
        mFile->SeekToPosition(at);
        return false;
    }
    if (uint64(mPosition) + n > mBuffer.size())
        return false;
    if (n != 0)
        std::memcpy(buffer, mBuffer.data() + mPosition, n);
    mPosition += n;
    return true;
}

bool cKWDBWriteRecordPackedFile::SetFieldVoid(const void* buffer, uint32 n) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable())
        return false;
    if (mFile)
        return mFile->Write(buffer, n);
    const uint64 end = uint64(mPosition) + n;
    if (end > kMaxPosition)
        return false;
    if (end >= kMemoryLimit && !mSpillTried && Spill()) {
        const uint32 position = mPosition;
        if (mFile->Write(mBuffer.data(), uint32(mBuffer.size())) &&
            mFile->SeekToPosition(position) == position && mFile->Write(buffer, n)) {
            mBuffer = std::vector<uint8>();
            mPosition = 0;
            return true;
        }
        // The bytes stay in memory.
        DropFile();
    }
    if (mPosition == mBuffer.size() && n < kSmallAppend) {
        const uint8* bytes = static_cast<const uint8*>(buffer);
        mBuffer.insert(mBuffer.end(), bytes, bytes + n);
    } else {
        try {
            if (end > mBuffer.size())
                mBuffer.resize(size_t(end));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (n != 0)
            std::memcpy(mBuffer.data() + mPosition, buffer, n);
    }
    mPosition = uint32(end);
    return true;
}

uint32 cKWDBWriteRecordPackedFile::GetSize() {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable())
        return kJNInvalidSize;
    return mFile ? mFile->Length() : uint32(mBuffer.size());
}

bool cKWDBWriteRecordPackedFile::SetSize(uint32 size) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable())
        return false;
    if (mFile)
        return mFile->SetLength(size);
    try {
        mBuffer.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint32 cKWDBWriteRecordPackedFile::GetPosition() {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable())
        return kJNInvalidSize;
    return mFile ? mFile->Position() : mPosition;
}

bool cKWDBWriteRecordPackedFile::SeekAbsolute(uint32 position) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable() || position > kMaxPosition)
        return false;
    if (mFile)
        return mFile->SeekToPosition(position) == position;
    mPosition = position;
    return true;
}

bool cKWDBWriteRecordPackedFile::SeekRelative(int32 delta) {
    const cKWSegmentLockHold held(LockOwner());
    if (!IsUsable())
        return false;
    const int64 target = int64(GetPosition()) + delta;
    if (target < 0 || uint64(target) > kMaxPosition)
        return false;
    return SeekAbsolute(uint32(target));
}

bool cKWDBWriteRecordPackedFile::WriteRecordToParent(uint32 offset, uint32 size) {
    if (!mpPackedFile)
        return false;
    if (!mFile)
        return mpPackedFile->WriteFileSpan(mBuffer.data(), offset,
                                           std::min<uint32>(size, uint32(mBuffer.size())));
    const uint32 position = mFile->Position();
    if (mFile->SeekToBegin() != 0)
        return false;
    std::vector<uint8> piece(kDBPFCopyPieceSize);
    bool ok = true;
    for (uint32 done = 0; ok && done < size;) {
        const uint32 n = std::min(kDBPFCopyPieceSize, size - done);
        ok = mFile->Read(piece.data(), n) && mpPackedFile->WriteFileSpan(piece.data(), offset + done, n);
        done += n;
    }
    mFile->SeekToPosition(position);
    return ok;
}

bool cKWDBWriteRecordPackedFile::ReadAll(std::vector<uint8>& out) {
    if (!mFile) {
        out = mBuffer;
        return true;
    }
    const uint32 size = mFile->Length();
    const uint32 position = mFile->Position();
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool ok = mFile->SeekToBegin() == 0 && mFile->Read(out.data(), size);
    mFile->SeekToPosition(position);
    return ok;
}

void cKWDBWriteRecordPackedFile::DoPostClose() {
    cKWDBRecordPackedFile::DoPostClose();
    DropFile();
    mBuffer = std::vector<uint8>();
    mPosition = 0;
    mSpillTried = false;
}
