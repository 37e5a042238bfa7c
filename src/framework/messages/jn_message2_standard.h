// The general message: a type, four pointer-sized data words, and a counted string, object and
// extra object. Most messages of the system are this class or derive from it.
#pragma once

#include <atomic>
#include <cstddef>

#include "framework/messages/kw_message2.h"
#include "framework/object/game_class_ids.h"


class cJNMessage2Standard : public cIKWMessage2Standard {
public:
    cJNMessage2Standard() = default;
    virtual ~cJNMessage2Standard();
    cJNMessage2Standard(const cJNMessage2Standard&) = delete;
    cJNMessage2Standard& operator=(const cJNMessage2Standard&) = delete;

    // Messages are made and freed on any thread; their memory is taken under one lock shared by
    // every standard message.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the message at a count of 0 or 1.
    uint32 Release() override;

    bool Create(uint32 iid, void** out) const override;
    uint32 GetType() const override { return mType; }
    bool SetType(uint32 type) override {
        mType = type;
        mFlags = static_cast<uint8>(type != 0 ? mFlags | kHasType : mFlags & ~kHasType);
        return true;
    }
    bool operator==(const cIKWMessage2& other) const override { return mType == other.GetType(); }
    bool operator<(const cIKWMessage2& other) const override { return mType < other.GetType(); }

    bool GetHasData1() const override { return HasWord(0); }
    uint32 GetData1() const override { return Data(0); }
    void* GetVoid1() const override { return Void(0); }
    bool SetData1(uint32 value) override { return SetWord(0, value); }
    bool SetVoid1(void* value) override { return SetWord(0, reinterpret_cast<uintptr_t>(value)); }
    bool GetHasData2() const override { return HasWord(1); }
    uint32 GetData2() const override { return Data(1); }
    void* GetVoid2() const override { return Void(1); }
    bool SetData2(uint32 value) override { return SetWord(1, value); }
    bool SetVoid2(void* value) override { return SetWord(1, reinterpret_cast<uintptr_t>(value)); }
    bool GetHasData3() const override { return HasWord(2); }
    uint32 GetData3() const override { return Data(2); }
    void* GetVoid3() const override { return Void(2); }
    bool SetData3(uint32 value) override { return SetWord(2, value); }
    bool SetVoid3(void* value) override { return SetWord(2, reinterpret_cast<uintptr_t>(value)); }
    bool GetHasData4() const override { return HasWord(3); }
    uint32 GetData4() const override { return Data(3); }
    void* GetVoid4() const override { return Void(3); }
    bool SetData4(uint32 value) override { return SetWord(3, value); }
    bool SetVoid4(void* value) override { return SetWord(3, reinterpret_cast<uintptr_t>(value)); }

    bool GetHasString() const override { return (mFlags & kHasString) != 0; }
    bool GetString(uint32 iid, void** out) const override;
    bool SetString(cIKWString* string) override;
    bool GetHasIKWUnknown() const override { return (mFlags & kHasObject) != 0; }
    cIKWUnknown* GetIKWUnknown() const override { return mpObject; }
    bool SetIKWUnknown(cIKWUnknown* object) override;
    bool GetHasExtra() const override { return (mFlags & kHasExtra) != 0; }
    bool GetExtra(uint32 iid, void** out) const override;
    bool SetExtra(cIKWSerializable* extra) override;

    uint32 RefCount() const { return mRefCount.load(); }
    // Back to a message just made: no type, no words, and the objects it held let go of.
    void Clear();

private:
    // Presence flags: bit 0 a non-zero type, bits 1 to 4 words 1 to 4, bit 5 the extra object,
    // bit 6 the string, bit 7 the object.
    static constexpr uint8 kHasType = 0x01;
    static constexpr uint8 kHasExtra = 0x20;
    static constexpr uint8 kHasString = 0x40;
    static constexpr uint8 kHasObject = 0x80;

    bool HasWord(int i) const { return (mFlags & (2u << i)) != 0; }
    uint32 Data(int i) const { return static_cast<uint32>(mWords[i]); }
    void* Void(int i) const { return reinterpret_cast<void*>(mWords[i]); }
    bool SetWord(int i, uintptr_t value) {
        mWords[i] = value;
        mFlags = static_cast<uint8>(mFlags | (2u << i));
        return true;
    }

    // Messages travel between threads through the queues, so the count is atomic.
    std::atomic<uint32> mRefCount{0};
    uint8 mFlags = 0;
    uint32 mType = 0;
    uintptr_t mWords[4] = {0, 0, 0, 0};
    cIKWString* mpString = nullptr;
    cIKWUnknown* mpObject = nullptr;
    cIKWSerializable* mpExtra = nullptr;
};

// Class factory entries for the class directory.
cIKWUnknown* KWCOM_CreatecJNMessage2Standard();
uint32 KWCOM_cJNMessage2StandardCLSID();
