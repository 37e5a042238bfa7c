// The resource manager asked on one thread while another takes a segment out of it: the game lets
// go of a city's previous file after a save (unregistered, then closed at once) while the model
// loader's worker fetches models, walking every segment for the keys no other one holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/resource_manager_support.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"

using namespace rmtest;

namespace {

cKWDBSegmentPackedFile* OpenPackedFile(const std::string& path, bool write) {
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    const cJNString name(path.c_str());
    if (segment->Init(1, &name, false) && segment->Open(true, write))
        return segment;
    segment->Shutdown();
    segment->Release();
    return nullptr;
}

} // namespace

// Once UnregisterDBSegment has returned, no request under way still reads the segment, so its owner
// may close it there and then: requests that took the segment list before it went finish first.
// The other thread asks for a key the file holds (read again each time, as it is taken out of the
// cache) and for one nobody holds (every segment is asked for it).
TEST(ResourceManagerThreads, ASegmentUnregisteredWhileAnotherThreadAsksCanBeClosedAtOnce) {
    PersistTestFolder folder;
    const std::string path = folder.Path() + "city.dat";
    const Key held{kNumberType, 0, 7}, missing{kNumberType, 0, 8};
    {
        cKWDBSegmentPackedFile* file = OpenPackedFile(path, true);
        ASSERT_NE(file, nullptr);
        std::vector<uint8> bytes = U32(70);
        ASSERT_TRUE(file->WriteRecord(held, bytes.data(), uint32(bytes.size())));
        ASSERT_TRUE(file->Close());
        file->Shutdown();
        file->Release();
    }
    auto* rm = new cKWPersistResourceManager;
    rm->AddRef();
    auto* numbers = new cNumberFactory;
    numbers->AddRef();
    ASSERT_TRUE(rm->RegisterObjectFactory(kNumberFactoryClass, kNumberType, numbers));

    for (int round = 0; round < 20; ++round) {
        cKWDBSegmentPackedFile* file = OpenPackedFile(path, false);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(rm->RegisterDBSegmentBack(*file));
        std::atomic<bool> stop{false};
        std::atomic<int> asked{0}, found{0};
        std::thread asker([&] {
            while (!stop.load()) {
                for (const Key& key : {held, missing}) {
                    cIKWPersistResource* resource = nullptr;
                    if (rm->GetResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource), 0,
                                        nullptr) &&
                        resource) {
                        found += static_cast<cNumberResource*>(resource)->mValue == 70;
                        resource->Release();
                    }
                }
                rm->UnregisterResource(held);
                ++asked;
            }
        });
        while (asked.load() < 3)
            std::this_thread::yield();
        // As the game lets go of a city's previous file.
        EXPECT_TRUE(rm->UnregisterDBSegment(*file));
        file->Close();
        file->Shutdown();
        file->Release();
        const int askedBefore = asked.load();
        while (asked.load() < askedBefore + 2)
            std::this_thread::yield();
        stop = true;
        asker.join();
        EXPECT_GT(found.load(), 0) << "round " << round;
        cIKWPersistResource* gone = nullptr;
        EXPECT_FALSE(
            rm->GetResource(held, kIKWPersistResourceIID, reinterpret_cast<void**>(&gone), 0, nullptr))
            << "round " << round << ": the file's records went with it";
    }
    rm->Release();
    EXPECT_EQ(numbers->live, 0);
    numbers->Release();
}

// UnregisterDBSegment waits for every request reading the segment, cached or not: a private fetch
// (made afresh, never cached) reads the segment as a cached one does. The other thread stops in the
// middle of its read; the unregistering call may not return before that read is over.
TEST(ResourceManagerThreads, UnregisteringASegmentWaitsForAReadUnderWayOfAnyKind) {
    const Key key{kNumberType, 0, 9};
    for (const bool isPrivate : {false, true}) {
        SCOPED_TRACE(isPrivate ? "private fetch" : "cached fetch");
        auto* rm = new cKWPersistResourceManager;
        rm->AddRef();
        auto* numbers = new cNumberFactory;
        numbers->AddRef();
        ASSERT_TRUE(rm->RegisterObjectFactory(kNumberFactoryClass, kNumberType, numbers));
        auto* segment = new cRamSegment;
        segment->AddRef();
        segment->mRecords[key] = U32(90);
        ASSERT_TRUE(rm->RegisterDBSegmentBack(*segment));

        std::atomic<bool> reading{false}, finish{false}, readOver{false}, unregistered{false};
        numbers->onRead = [&] {
            reading = true;
            while (!finish.load())
                std::this_thread::yield();
            readOver = true;
        };
        std::thread asker([&] {
            cIKWPersistResource* resource = nullptr;
            const bool got = isPrivate
                                 ? rm->GetPrivateResource(key, kIKWPersistResourceIID,
                                                          reinterpret_cast<void**>(&resource), 0, nullptr)
                                 : rm->GetResource(key, kIKWPersistResourceIID,
                                                   reinterpret_cast<void**>(&resource), 0, nullptr);
            EXPECT_TRUE(got);
            if (resource)
                resource->Release();
        });
        while (!reading.load())
            std::this_thread::yield();
        bool overWhenReturned = false;
        std::thread owner([&] {
            EXPECT_TRUE(rm->UnregisterDBSegment(*segment));
            overWhenReturned = readOver.load();
            unregistered = true;
        });
        // Time for a call that does not wait to return.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(unregistered.load()) << "returned while the segment was still being read";
        finish = true;
        owner.join();
        asker.join();
        EXPECT_TRUE(overWhenReturned);
        numbers->onRead = nullptr;
        rm->Release();
        segment->Release();
        EXPECT_EQ(numbers->live, 0);
        numbers->Release();
    }
}

namespace {

// A RAM segment that can stop in the middle of being asked: when armed, the first question about a
// key, its id or its keys waits there until the test lets it go on.
class cPausingSegment : public cRamSegment {
public:
    std::atomic<bool> armed{false}, inside{false}, goOn{false}, over{false};

    uint32 GetSegmentID() const override {
        Pause();
        return cRamSegment::GetSegmentID();
    }
    uint32 GetResourceKeyList(cIKWPersistResourceKeyList* list, cIKWPersistResourceKeyFilter* filter) override {
        Pause();
        return cRamSegment::GetResourceKeyList(list, filter);
    }
    using cRamSegment::GetResourceKeyList;

protected:
    bool DoTestForRecord(const cKWPersistResourceKey& key) override {
        Pause();
        return cRamSegment::DoTestForRecord(key);
    }

private:
    void Pause() const {
        auto* self = const_cast<cPausingSegment*>(this);
        if (!self->armed.exchange(false))
            return;
        self->inside = true;
        while (!self->goOn.load())
            std::this_thread::yield();
        self->over = true;
    }
};

} // namespace

// Not only resource fetches: every call that asks the registered segments, or hands one out, is
// waited for by UnregisterDBSegment, so that its caller may close the segment when it returns. The
// other thread stops while the segment is being asked.
TEST(ResourceManagerThreads, UnregisteringASegmentWaitsForEveryCallAskingIt) {
    const Key key{kNumberType, 0, 9};
    using tCall = std::function<void(cKWPersistResourceManager&)>;
    const std::pair<const char*, tCall> calls[] = {
        {"TestForKey", [&](cKWPersistResourceManager& rm) { EXPECT_TRUE(rm.TestForKey(key)); }},
        {"FindDBSegment by key",
         [&](cKWPersistResourceManager& rm) {
             cIKWPersistDBSegment* found = nullptr;
             EXPECT_TRUE(rm.FindDBSegment(key, &found));
             if (found)
                 found->Release();
         }},
        {"FindDBSegment by id",
         [&](cKWPersistResourceManager& rm) {
             cIKWPersistDBSegment* found = nullptr;
             EXPECT_TRUE(rm.FindDBSegment(uint32(5), &found));
             if (found)
                 found->Release();
         }},
        {"OpenDBRecord",
         [&](cKWPersistResourceManager& rm) {
             cIKWPersistDBRecord* record = nullptr;
             EXPECT_TRUE(rm.OpenDBRecord(key, &record, false));
             if (record)
                 rm.CloseDBRecord(key, &record);
         }},
        {"GetAvailableResourceList",
         [&](cKWPersistResourceManager& rm) {
             cIKWPersistResourceKeyList* list = nullptr;
             EXPECT_EQ(rm.GetAvailableResourceList(&list, nullptr), 1u);
             if (list)
                 list->Release();
         }},
        {"EnumerateDBSegments",
         [&](cKWPersistResourceManager& rm) {
             rm.EnumerateDBSegments(
                 [](cIKWPersistDBSegment* segment, void*) {
                     segment->GetSegmentID();
                     return true;
                 },
                 nullptr);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        auto* rm = new cKWPersistResourceManager;
        rm->AddRef();
        auto* segment = new cPausingSegment;
        segment->AddRef();
        segment->mId = 5;
        segment->mRecords[key] = U32(90);
        ASSERT_TRUE(rm->RegisterDBSegmentBack(*segment));
        segment->armed = true;
        std::thread asker([&, call = call] { call(*rm); });
        while (!segment->inside.load())
            std::this_thread::yield();
        std::atomic<bool> unregistered{false};
        bool overWhenReturned = false;
        std::thread owner([&] {
            EXPECT_TRUE(rm->UnregisterDBSegment(*segment));
            overWhenReturned = segment->over.load();
            unregistered = true;
        });
        // Time for a call that does not wait to return.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(unregistered.load()) << "returned while the segment was still being asked";
        segment->goOn = true;
        owner.join();
        asker.join();
        EXPECT_TRUE(overWhenReturned);
        rm->Release();
        segment->Release();
    }
}
