#include "framework/messages/kw_clipboard_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/framework_fixture.h"
#include "framework/messages/kw_message_server.h"
#include "ground/auto_ref_count.h"
#include "message_test_targets.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kImageType = 0x12345678; // some data type other than text
constexpr uint32 kLowType = 0x00000010;

class CountedClipboard : public cKWClipboardManagerClipboard {
public:
    CountedClipboard(uint32 id, int* deaths) : deaths(deaths) { SetID(id); }
    ~CountedClipboard() override {
        if (deaths)
            ++*deaths;
    }
    int* deaths;
};

cJNAutoRefCount<cIKWClipboardData> MakeData(uint32 type, const char* text) {
    return cJNAutoRefCount<cIKWClipboardData>(
        new cKWClipboardManagerClipboardData(type, new cJNString(text)));
}

// A framework with the legacy message server as its service, a target for the clipboard's change
// messages and an initialised manager.
class ClipboardManager : public fwtest::FrameworkTest {
protected:
    ClipboardManager()
        : server(new cKWMessageServer), target(new msgtest::Target("t", journal)),
          manager(new cKWClipboardManager) {
        EXPECT_TRUE(fw->AddSystemService(server.get()));
        server->AddNotification(target, kKWClipboardChangeMessage);
        EXPECT_TRUE(manager->Init());
    }
    ~ClipboardManager() override { server->RemoveNotification(target, kKWClipboardChangeMessage); }

    std::string Text(uint32 id) {
        cJNString out("<none>");
        manager->GetClipboardText(out, id);
        return out.str();
    }
    bool SetText(const char* text, uint32 id, bool clear = true) {
        return manager->SetClipboardText(cJNString(text), clear, id);
    }
    // Adds a clipboard of that id owned by the manager alone.
    cIKWClipboard* Add(uint32 id, int* deaths = nullptr) {
        EXPECT_TRUE(manager->AddClipboard(new CountedClipboard(id, deaths)));
        return manager->GetClipboard(id);
    }
    std::vector<cKWMessage> Delivered() {
        target->received.clear();
        server->OnTick(1);
        return target->received;
    }
    static cKWMessage Change(cIKWClipboard* c, uint32 id, uint32 word3) {
        return cKWMessage{kKWClipboardChangeMessage, reinterpret_cast<uintptr_t>(c), id, word3};
    }

    msgtest::Journal journal;
    cJNAutoRefCount<cKWMessageServer> server;
    cJNAutoRefCount<msgtest::Target> target;
    cJNAutoRefCount<cKWClipboardManager> manager;
};

TEST_F(ClipboardManager, StartsWithAnEmptyDefaultClipboard) {
    EXPECT_EQ(manager->GetClipboardCount(), 1u);
    cIKWClipboard* zero = manager->GetClipboard(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->GetID(), 0u);
    uint32 count = 99;
    EXPECT_EQ(zero->GetAvailableClipboardDataTypes(nullptr, count), 0u);
    EXPECT_EQ(Text(0), "<none>");
    EXPECT_EQ(manager->GetClipboardWithDataTypeAvailable(kKWClipboardDataTypeText), kKWClipboardIDNone);
    EXPECT_FALSE(zero->GetChangeNotificationEnabled());

    cJNAutoRefCount<cIKWClipboardManager> face;
    ASSERT_TRUE(manager->QueryInterface(kIKWClipboardManagerIID, face.AsPPVoidParam()));
    EXPECT_EQ(face.get(), static_cast<cIKWClipboardManager*>(manager.get()));
    EXPECT_EQ(manager->GetServiceID(), 0x27ebfffdu);
    EXPECT_EQ(manager->GetServicePriority(), 1250100);
}

TEST_F(ClipboardManager, CopyAndPasteTextOnTheDefaultClipboard) {
    cIKWClipboard* zero = manager->GetClipboard(0);
    ASSERT_TRUE(SetText("first", 0));
    EXPECT_EQ(Text(0), "first");
    EXPECT_EQ(zero->GetChangeCount(), 1u);
    // One entry per type: a second copy replaces the first, also without the clear flag.
    ASSERT_TRUE(SetText("second", 0, false));
    EXPECT_EQ(Text(0), "second");
    EXPECT_EQ(zero->GetChangeCount(), 2u);
    uint32 types[4] = {};
    uint32 count = 4;
    EXPECT_EQ(zero->GetAvailableClipboardDataTypes(types, count), 1u);
    EXPECT_EQ(types[0], kKWClipboardDataTypeText);

    // Pasting copies: changing the pasted string leaves the clipboard alone.
    cJNString pasted;
    ASSERT_TRUE(manager->GetClipboardText(pasted, 0));
    pasted.Append("!", 1);
    EXPECT_EQ(Text(0), "second");
    EXPECT_TRUE(Delivered().empty()); // notification is off by default
}

TEST_F(ClipboardManager, FormatsAreKeptOnePerTypeInTypeOrder) {
    cIKWClipboard* zero = manager->GetClipboard(0);
    ASSERT_TRUE(zero->SetClipboardData(MakeData(kImageType, "image"), false));
    ASSERT_TRUE(SetText("text", 0, false));
    ASSERT_TRUE(zero->SetClipboardData(MakeData(kLowType, "low"), false));

    uint32 types[2] = {};
    uint32 room = 2;
    EXPECT_EQ(zero->GetAvailableClipboardDataTypes(types, room), 2u);
    EXPECT_EQ(types[0], kLowType);
    EXPECT_EQ(types[1], kImageType);
    EXPECT_EQ(zero->GetAvailableClipboardDataTypes(nullptr, room), 3u);

    // The typed query answers with the data object; its held object through GetData.
    cJNAutoRefCount<cIKWClipboardData> data;
    ASSERT_TRUE(manager->GetClipboardData(kImageType, kIKWClipboardDataIID, data.AsPPVoidParam(), 0));
    EXPECT_EQ(data->GetDataType(), kImageType);
    cJNAutoRefCount<cIKWString> held;
    ASSERT_TRUE(data->GetData(kIKWStringIID, held.AsPPVoidParam()));
    EXPECT_STREQ(held->ToChar(), "image");
    EXPECT_FALSE(manager->GetClipboardData(0x999, kIKWClipboardDataIID, data.AsPPVoidParam(), 0));

    // Text that is not a string is no text.
    ASSERT_TRUE(
        zero->SetClipboardData(cJNAutoRefCount<cIKWClipboardData>(
                                   new cKWClipboardManagerClipboardData(kKWClipboardDataTypeText, nullptr)),
                               false));
    EXPECT_EQ(Text(0), "<none>");

    ASSERT_TRUE(manager->ClearClipboard(kImageType, 0));
    EXPECT_FALSE(zero->IsClipboardDataTypeAvailable(kImageType));
    EXPECT_TRUE(zero->IsClipboardDataTypeAvailable(kLowType));
    // The clear flag empties the clipboard before storing.
    ASSERT_TRUE(SetText("only", 0, true));
    EXPECT_EQ(zero->GetAvailableClipboardDataTypes(nullptr, room), 1u);
    // Data of the type "all" cannot be stored.
    EXPECT_FALSE(zero->SetClipboardData(MakeData(kKWClipboardDataTypeAll, "x"), false));
}

// The data object a clipboard hands out (without a reference) may be stored again: on the same
// clipboard, with or without the clear flag, or on every clipboard. Clearing the old entry must not
// let go of the object being stored.
TEST_F(ClipboardManager, StoringDataTheClipboardAlreadyHoldsKeepsIt) {
    cIKWClipboard* zero = manager->GetClipboard(0);
    cIKWClipboard* one = Add(1);
    ASSERT_TRUE(SetText("kept", 0));
    for (bool clear : {false, true}) {
        cIKWClipboardData* held = zero->GetClipboardData(kKWClipboardDataTypeText);
        ASSERT_NE(held, nullptr);
        ASSERT_TRUE(zero->SetClipboardData(held, clear)) << clear;
        EXPECT_EQ(zero->GetClipboardData(kKWClipboardDataTypeText), held);
        EXPECT_EQ(Text(0), "kept");
    }
    EXPECT_FALSE(
        manager->SetClipboardData(zero->GetClipboardData(kKWClipboardDataTypeText), true, kKWClipboardIDAll))
        << "every clipboard is written; the all-clipboards form answers false";
    EXPECT_EQ(Text(0), "kept");
    EXPECT_EQ(Text(1), "kept");
    EXPECT_EQ(one->GetClipboardData(kKWClipboardDataTypeText),
              zero->GetClipboardData(kKWClipboardDataTypeText));
}

TEST_F(ClipboardManager, NumberedClipboardsAnswerByIdAnyAndAll) {
    cIKWClipboard* one = Add(1);
    cIKWClipboard* two = Add(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(manager->GetClipboardCount(), 3u);

    ASSERT_TRUE(SetText("in two", 2));
    ASSERT_TRUE(two->SetClipboardData(MakeData(kImageType, "img"), false));
    EXPECT_EQ(Text(1), "<none>");
    EXPECT_EQ(Text(kKWClipboardIDAny), "in two");
    EXPECT_TRUE(manager->IsClipboardDataTypeAvailable(kImageType, kKWClipboardIDAny));
    EXPECT_FALSE(manager->IsClipboardDataTypeAvailable(kImageType, 7));
    EXPECT_FALSE(manager->IsClipboardDataTypeAvailable(kImageType, kKWClipboardIDAll));
    EXPECT_EQ(manager->GetClipboardWithDataTypeAvailable(kImageType), 2u);
    EXPECT_EQ(manager->GetClipboardWithDataTypeAvailable(0x999), kKWClipboardIDNone);
    EXPECT_FALSE(SetText("nowhere", 7));
    EXPECT_FALSE(SetText("nowhere", kKWClipboardIDAny));

    ASSERT_TRUE(SetText("in one", 1));
    EXPECT_EQ(Text(kKWClipboardIDAny), "in one"); // id order

    // All clipboards: every one gets the data, and the all-clipboards form answers false.
    EXPECT_FALSE(manager->SetClipboardData(MakeData(kLowType, "everywhere"), false, kKWClipboardIDAll));
    for (uint32 id : {0u, 1u, 2u})
        EXPECT_TRUE(manager->IsClipboardDataTypeAvailable(kLowType, id)) << id;

    // Types of all clipboards, ascending, as many as fit: 0 {low}, 1 {low, text}, 2 {low, image, text}.
    uint32 types[5] = {};
    uint32 count = 5;
    EXPECT_EQ(manager->GetAvailableClipboardDataTypes(types, count, kKWClipboardIDAll), 5u);
    const uint32 expected[5] = {kLowType, kLowType, kKWClipboardDataTypeText, kLowType, kImageType};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(types[i], expected[i]) << i;
    count = 5;
    EXPECT_EQ(manager->GetAvailableClipboardDataTypes(nullptr, count, kKWClipboardIDAll), 0u);
    count = 5;
    EXPECT_EQ(manager->GetAvailableClipboardDataTypes(types, count, 9), 0u);
    EXPECT_EQ(count, 0u);

    EXPECT_FALSE(manager->ClearClipboard(kKWClipboardDataTypeAll, kKWClipboardIDAll));
    EXPECT_EQ(manager->GetClipboardWithDataTypeAvailable(kLowType), kKWClipboardIDNone);
    EXPECT_FALSE(manager->ClearClipboard(kKWClipboardDataTypeAll, 9));

    cIKWClipboard* list[8] = {};
    uint32 n = 8;
    ASSERT_EQ(manager->GetClipboards(list, n), 3u);
    EXPECT_EQ(list[1], one);
    EXPECT_EQ(list[2], two);
    for (uint32 i = 0; i < n; ++i)
        list[i]->Release();
}

TEST_F(ClipboardManager, ChangeMessagesReachARegisteredTargetAtTheNextTick) {
    cIKWClipboard* one = Add(1);
    one->SetChangeNotificationEnabled(7);
    EXPECT_TRUE(one->GetChangeNotificationEnabled());

    ASSERT_TRUE(SetText("a", 1));
    EXPECT_TRUE(target->received.empty()); // posted, not sent
    const std::vector<cKWMessage> afterSet = Delivered();
    ASSERT_EQ(afterSet.size(), 1u);
    EXPECT_EQ(afterSet[0], Change(one, 1, kKWClipboardDataTypeText));
    // Word 1 is the whole pointer.
    EXPECT_EQ(reinterpret_cast<cIKWClipboard*>(afterSet[0].data1), one);

    // Replacing with the clear flag still makes one message, for the new type.
    ASSERT_TRUE(one->SetClipboardData(MakeData(kImageType, "i"), true));
    EXPECT_EQ(Delivered(), (std::vector<cKWMessage>{Change(one, 1, kImageType)}));
    ASSERT_TRUE(one->Clear(kImageType));
    EXPECT_EQ(Delivered(), (std::vector<cKWMessage>{Change(one, 1, kImageType)}));

    // Emptying with no data: one message for all types; on an empty clipboard nothing at all.
    ASSERT_TRUE(SetText("b", 1));
    Delivered();
    const uint32 before = one->GetChangeCount();
    ASSERT_TRUE(manager->SetClipboardData(nullptr, true, 1));
    EXPECT_EQ(Delivered(), (std::vector<cKWMessage>{Change(one, 1, kKWClipboardDataTypeAll)}));
    EXPECT_EQ(one->GetChangeCount(), before + 1);
    ASSERT_TRUE(manager->SetClipboardData(nullptr, true, 1));
    ASSERT_TRUE(one->Clear(kKWClipboardDataTypeAll));
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(one->GetChangeCount(), before + 1);

    // Clipboard 0 has notification off: nothing from it.
    ASSERT_TRUE(SetText("quiet", 0));
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(ClipboardManager, LifeMessagesAreSentAtOnceAndRemovalPostsNothing) {
    int deaths = 0;
    auto* clipboard = new CountedClipboard(5, &deaths);
    clipboard->SetChangeNotificationEnabled(1);
    ASSERT_TRUE(manager->AddClipboard(clipboard));
    EXPECT_EQ(target->received, (std::vector<cKWMessage>{Change(clipboard, 5, 1)}));
    ASSERT_TRUE(SetText("x", 5));
    Delivered();

    target->received.clear();
    ASSERT_TRUE(manager->RemoveClipboard(5u));
    EXPECT_EQ(target->received, (std::vector<cKWMessage>{Change(clipboard, 5, 0)}));
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(Delivered().empty()); // no posted message names the destroyed clipboard
    EXPECT_FALSE(manager->RemoveClipboard(5u));
}

// Removing every clipboard tells each of its shutdown at once; a target that removes or adds
// clipboards on hearing it works on the manager's table, not on the list being shut down.
TEST_F(ClipboardManager, TargetsMayChangeTheClipboardsWhileTheyAreShutDown) {
    int deaths = 0;
    for (uint32 id : {1u, 2u, 3u}) {
        auto* clipboard = new CountedClipboard(id, &deaths);
        clipboard->SetChangeNotificationEnabled(1);
        ASSERT_TRUE(manager->AddClipboard(clipboard));
    }
    int shutdowns = 0;
    target->onMessage = [&](cKWMessage& m) {
        if (m.data3 != 0)
            return;
        ++shutdowns;
        EXPECT_EQ(manager->GetClipboard(static_cast<uint32>(m.data2)), nullptr) << "out of the table first";
        for (uint32 id : {3u, 2u, 1u})
            manager->RemoveClipboard(id);
        if (shutdowns == 1)
            manager->AddClipboard(new CountedClipboard(9, &deaths));
    };
    ASSERT_TRUE(manager->RemoveClipboard(kKWClipboardIDAll));
    EXPECT_EQ(shutdowns, 3);
    EXPECT_EQ(deaths, 3);
    ASSERT_EQ(manager->GetClipboardCount(), 1u);
    EXPECT_NE(manager->GetClipboard(9), nullptr) << "added while the others went";
    target->onMessage = nullptr;
    manager = nullptr;
    EXPECT_EQ(deaths, 4);
}

// GetClipboardData hands out the clipboard's own text without a reference; copying that text to
// every clipboard must not read it after the first clipboard has let go of it.
TEST_F(ClipboardManager, ATextHeldByAClipboardCanBeCopiedToEveryClipboard) {
    Add(1);
    Add(2);
    for (bool raw : {false, true}) {
        const std::string text = raw ? "raw copy" : "string copy";
        ASSERT_TRUE(SetText(text.c_str(), 0));
        cIKWClipboardData* data = manager->GetClipboard(0)->GetClipboardData(kKWClipboardDataTypeText);
        ASSERT_NE(data, nullptr);
        cIKWString* held = nullptr;
        {
            cJNAutoRefCount<cIKWString> asked;
            ASSERT_TRUE(data->GetData(kIKWStringIID, asked.AsPPVoidParam()));
            held = asked.get(); // only the clipboard holds it now
        }
        if (raw)
            EXPECT_FALSE(manager->SetClipboardText(held->Data(), held->Strlen(), 0, true, kKWClipboardIDAll));
        else
            EXPECT_FALSE(manager->SetClipboardText(*held, true, kKWClipboardIDAll));
        for (uint32 id : {0u, 1u, 2u})
            EXPECT_EQ(Text(id), text) << id;
    }
}

TEST_F(ClipboardManager, AddingReplacesTheClipboardOfTheSameId) {
    int oldDeaths = 0, newDeaths = 0;
    Add(3, &oldDeaths);
    ASSERT_TRUE(SetText("old", 3));
    auto* replacement = new CountedClipboard(3, &newDeaths);
    ASSERT_TRUE(manager->AddClipboard(replacement));
    EXPECT_EQ(oldDeaths, 1);
    EXPECT_EQ(manager->GetClipboard(3), replacement);
    EXPECT_EQ(Text(3), "<none>");
    EXPECT_EQ(manager->GetClipboardCount(), 2u);

    // Adding the clipboard that is already there keeps it alive and working.
    ASSERT_TRUE(manager->AddClipboard(replacement));
    EXPECT_EQ(newDeaths, 0);
    ASSERT_TRUE(SetText("again", 3));
    EXPECT_EQ(Text(3), "again");

    // Null and the reserved ids are refused; nothing is removed by them.
    EXPECT_FALSE(manager->AddClipboard(nullptr));
    for (uint32 id : {kKWClipboardIDNone, kKWClipboardIDAny, kKWClipboardIDAll}) {
        cJNAutoRefCount<CountedClipboard> reserved(new CountedClipboard(id, nullptr));
        EXPECT_FALSE(manager->AddClipboard(reserved)) << id;
    }
    EXPECT_EQ(manager->GetClipboardCount(), 2u);

    EXPECT_TRUE(manager->RemoveClipboard(static_cast<cIKWClipboard*>(replacement)));
    EXPECT_EQ(newDeaths, 1);
}

TEST_F(ClipboardManager, FinalReleaseShutsDownAndLetsGoOfTheClipboards) {
    int deaths = 0;
    Add(1, &deaths);
    Add(2, &deaths);
    manager = nullptr;
    EXPECT_EQ(deaths, 2);
}

TEST_F(ClipboardManager, RawTextFormsAreBounded) {
    cIKWClipboard* zero = manager->GetClipboard(0);
    ASSERT_TRUE(manager->SetClipboardText("hello world", 5, 0, true, 0));
    EXPECT_EQ(Text(0), "hello");

    uint32 length = 0;
    ASSERT_TRUE(zero->GetClipboardText(nullptr, length, 0));
    EXPECT_EQ(length, 6u); // the text and its NUL
    char small[4] = {'x', 'x', 'x', 'x'};
    length = sizeof small;
    EXPECT_FALSE(zero->GetClipboardText(small, length, 0));
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(small[0], 'x');
    char buffer[16];
    length = sizeof buffer;
    ASSERT_TRUE(manager->GetClipboardText(buffer, length, 0, kKWClipboardIDAny));
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(buffer, "hello");

    // Refused without reading the buffer or changing the contents.
    const uint32 changes = zero->GetChangeCount();
    EXPECT_FALSE(zero->SetClipboardText("tiny", kKWClipboardMaxTextLength + 1, 0, true));
    EXPECT_FALSE(zero->SetClipboardText(nullptr, 3, 0, true));
    EXPECT_FALSE(zero->SetClipboardText("text", 4, 1, true));
    length = sizeof buffer;
    EXPECT_FALSE(zero->GetClipboardText(buffer, length, 1));
    EXPECT_EQ(zero->GetChangeCount(), changes);
    EXPECT_EQ(Text(0), "hello");
}

// A desktop clipboard in memory, standing in for another program's copies.
std::string gDesktopText;
int gDesktopWrites = 0;
// No text there: another program copied something else, or emptied it.
platform::DesktopClipboardRead FakeGet(std::string& out, std::size_t maxBytes) {
    if (gDesktopText.empty() || gDesktopText.size() > maxBytes)
        return platform::DesktopClipboardRead::kNoText;
    out = gDesktopText;
    return platform::DesktopClipboardRead::kText;
}
bool FakeSet(const std::string& text) {
    gDesktopText = text;
    ++gDesktopWrites;
    return true;
}
const sKWDesktopClipboard kFakeDesktop{&FakeGet, &FakeSet};

TEST_F(ClipboardManager, ClipboardZeroSharesItsTextWithTheDesktop) {
    gDesktopText.clear();
    gDesktopWrites = 0;
    int deaths = 0;
    auto* zero = new CountedClipboard(0, &deaths);
    zero->SetDesktopClipboard(&kFakeDesktop);
    zero->SetChangeNotificationEnabled(1);
    ASSERT_TRUE(manager->AddClipboard(zero)); // replaces the default clipboard 0
    auto* one = new CountedClipboard(1, &deaths);
    one->SetDesktopClipboard(&kFakeDesktop);
    ASSERT_TRUE(manager->AddClipboard(one));

    ASSERT_TRUE(SetText("copied here", 0));
    EXPECT_EQ(gDesktopText, "copied here");
    ASSERT_TRUE(zero->SetClipboardData(MakeData(kImageType, "img"), false));
    ASSERT_TRUE(SetText("private", 1));
    EXPECT_EQ(gDesktopWrites, 1); // other formats and other clipboards stay in the program
    EXPECT_EQ(Text(0), "copied here");
    Delivered();

    // Another program copies: its text replaces everything on the next read, as one change.
    gDesktopText = "from elsewhere";
    const uint32 changes = zero->GetChangeCount();
    EXPECT_EQ(Text(0), "from elsewhere");
    EXPECT_FALSE(zero->IsClipboardDataTypeAvailable(kImageType));
    EXPECT_EQ(zero->GetChangeCount(), changes + 1);
    EXPECT_EQ(Delivered(), (std::vector<cKWMessage>{Change(zero, 0, kKWClipboardDataTypeText)}));
    EXPECT_EQ(Text(0), "from elsewhere"); // read again: no further change
    EXPECT_EQ(zero->GetChangeCount(), changes + 1);
    EXPECT_EQ(gDesktopWrites, 1);

    // Renumbered, the clipboard lets go of the desktop.
    zero->SetID(4);
    gDesktopText = "later";
    cJNString out;
    EXPECT_TRUE(zero->GetClipboardText(out));
    EXPECT_EQ(out.str(), "from elsewhere");
    manager = nullptr;
    EXPECT_EQ(deaths, 2);
}

// The player copies a text here, copies another in a second program, then copies the first text
// here again: the desktop and the next paste here get that copy, not the second program's text.
TEST_F(ClipboardManager, CopyingATextAgainAfterAnotherProgramCopiedReachesTheDesktop) {
    gDesktopText.clear();
    gDesktopWrites = 0;
    auto* zero = new CountedClipboard(0, nullptr);
    zero->SetDesktopClipboard(&kFakeDesktop);
    ASSERT_TRUE(manager->AddClipboard(zero));

    ASSERT_TRUE(SetText("mine", 0));
    ASSERT_EQ(gDesktopText, "mine");
    gDesktopText = "theirs"; // copied in another program, not yet read here
    ASSERT_TRUE(SetText("mine", 0));
    EXPECT_EQ(gDesktopText, "mine");
    EXPECT_EQ(Text(0), "mine");
    EXPECT_EQ(gDesktopWrites, 2);

    // A text read from the desktop is not written back to it.
    gDesktopText = "theirs";
    EXPECT_EQ(Text(0), "theirs");
    EXPECT_EQ(gDesktopWrites, 2);
}

// A desktop that refuses some text (the platform's refuses text holding a NUL, and any write may
// fail): what the player copied here stays on clipboard 0 instead of the desktop's older text
// coming back on the next read, and a later copy elsewhere still arrives.
bool RefusingSet(const std::string& text) {
    if (text.find('\0') != std::string::npos)
        return false;
    return FakeSet(text);
}
const sKWDesktopClipboard kRefusingDesktop{&FakeGet, &RefusingSet};

TEST_F(ClipboardManager, TextTheDesktopRefusesStaysOnClipboardZero) {
    gDesktopText = "older, from elsewhere";
    auto* zero = new CountedClipboard(0, nullptr);
    zero->SetDesktopClipboard(&kRefusingDesktop);
    ASSERT_TRUE(manager->AddClipboard(zero));
    EXPECT_EQ(Text(0), "older, from elsewhere");

    const std::string copied("a\0b", 3);
    ASSERT_TRUE(manager->SetClipboardText(cJNString(copied.data(), 3), true, 0));
    EXPECT_EQ(Text(0), copied);
    EXPECT_EQ(Text(0), copied);

    gDesktopText = "newer, from elsewhere";
    EXPECT_EQ(Text(0), "newer, from elsewhere");
}

// Another program copies something that is not text, or the desktop clipboard is emptied: a paste
// here brings nothing, where the text copied here before came back. The desktop's having no text is
// news only once: a copy here that it refused stays. Without a desktop clipboard at all, clipboard 0
// keeps what was copied here.
platform::DesktopClipboardRead NoDesktopGet(std::string&, std::size_t) {
    return platform::DesktopClipboardRead::kUnavailable;
}
bool NoDesktopSet(const std::string&) {
    return false;
}
const sKWDesktopClipboard kNoDesktop{&NoDesktopGet, &NoDesktopSet};

TEST_F(ClipboardManager, ADesktopClipboardWithNoTextEmptiesClipboardZero) {
    gDesktopText.clear();
    auto* zero = new CountedClipboard(0, nullptr);
    zero->SetDesktopClipboard(&kRefusingDesktop);
    ASSERT_TRUE(manager->AddClipboard(zero));
    ASSERT_TRUE(SetText("mine", 0));
    ASSERT_TRUE(zero->SetClipboardData(MakeData(kImageType, "img"), false));
    ASSERT_EQ(Text(0), "mine");
    const uint32 changes = zero->GetChangeCount();

    gDesktopText.clear(); // a picture copied in another program
    EXPECT_EQ(Text(0), "<none>");
    EXPECT_FALSE(zero->IsClipboardDataTypeAvailable(kImageType));
    EXPECT_EQ(zero->GetChangeCount(), changes + 1);
    EXPECT_EQ(Text(0), "<none>");
    EXPECT_EQ(zero->GetChangeCount(), changes + 1) << "read again: no further change";

    const std::string refused("a\0b", 3);
    ASSERT_TRUE(manager->SetClipboardText(cJNString(refused.data(), 3), true, 0));
    EXPECT_EQ(Text(0), refused);
    EXPECT_EQ(Text(0), refused);
    gDesktopText = "theirs";
    EXPECT_EQ(Text(0), "theirs");

    zero->SetDesktopClipboard(&kNoDesktop);
    ASSERT_TRUE(SetText("kept", 0));
    EXPECT_EQ(Text(0), "kept");
    EXPECT_EQ(Text(0), "kept");
}

} // namespace

// A clipboard tells of its start at once, while the manager is still adding it; a target that adds
// a clipboard of the same id on hearing it must not leave one of the two behind, held by nobody.
TEST_F(ClipboardManager, AClipboardAddedWhileAnotherOfItsIdStartsIsNotLost) {
    int deaths = 0;
    auto* first = new CountedClipboard(4, &deaths);
    first->SetChangeNotificationEnabled(1);
    cIKWClipboard* second = nullptr;
    target->onMessage = [&](cKWMessage& m) {
        if (m.data3 != 1 || second != nullptr)
            return;
        second = new CountedClipboard(4, &deaths);
        EXPECT_TRUE(manager->AddClipboard(second));
    };
    ASSERT_TRUE(manager->AddClipboard(first));
    target->onMessage = nullptr;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(deaths, 1) << "one of the two is replaced and goes";
    cIKWClipboard* kept = manager->GetClipboard(4);
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(SetText("kept", 4));
    EXPECT_EQ(Text(4), "kept");

    // The target adds the very clipboard that is starting: it is stored once, with one reference.
    auto* same = new CountedClipboard(6, &deaths);
    same->SetChangeNotificationEnabled(1);
    target->onMessage = [&](cKWMessage& m) {
        if (m.data3 == 1)
            EXPECT_TRUE(manager->AddClipboard(same));
    };
    ASSERT_TRUE(manager->AddClipboard(same));
    target->onMessage = nullptr;
    EXPECT_EQ(manager->GetClipboard(6), same);
    EXPECT_EQ(deaths, 1);

    manager = nullptr;
    EXPECT_EQ(deaths, 3) << "the manager lets go of the ones it kept";
}
