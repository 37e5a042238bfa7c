// Key accelerators: the table text (one line a case), lines refused with their table and number,
// the table as a resource, and the accelerator's lookups and sending.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "persist/ram_record.h"
#include "ui/base/keys/accelerator_text.h"
#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/base/keys/jn_win_key_accelerator_res.h"
#include "scoped_locale.h"

namespace {

nKWAccelText::tResult ParseText(const std::string& text) {
    nKWAccelText::tResult result;
    nKWAccelText::Parse(text.data(), text.size(), "table", result);
    return result;
}

struct LineCase {
    const char* line;
    uint32 key; // 0: the line registers nothing
    cKWMessage message;
};

TEST(AcceleratorText, EachLineRegistersItsKeyAndMessage) {
    const LineCase cases[] = {
        {"control = 0x2000", 17, {0x2000, 0, 0, 0}},
        {"shift control f5 = 0x300 0x1 ; x", 0x00030074, {0x300, 1, 0, 0}},
        {"a up = 0x5", 0x10000041, {5, 0, 0, 0}},
        {"up = 0x5", 38, {5, 0, 0, 0}},
        {"a down = 0x5", 65, {5, 0, 0, 0}},
        {"numpad7 = 0x1", 103, {1, 0, 0, 0}},
        {"numpad 7 = 0x1", 55, {1, 0, 0, 0}},
        {"= = 0x7", 187, {7, 0, 0, 0}},
        {"- = 0x7", 189, {7, 0, 0, 0}},
        {"q = 0x9 \"0x5 0x6", 'Q', {9, 0, 0, 0}},
        {"\t ALT  Delete\t= 0xA 0xb 0xC 0xd 0xe", 0x4002e, {0xa, 0xb, 0xc, 0xd}},
        {"0x70 = 0x1", 0x70, {1, 0, 0, 0}},
        {"65535 = 0x1", 0xffff, {1, 0, 0, 0}},
        {"backspace = 0x1", 8, {1, 0, 0, 0}},
        {"pagedown = 0x1", 34, {1, 0, 0, 0}},
        {"f12 = 0x1", 123, {1, 0, 0, 0}},
        {"numpad/ = 0x1", 111, {1, 0, 0, 0}},
        {"semicolon = 0x1", 186, {1, 0, 0, 0}},
        {"` = 0x1", 192, {1, 0, 0, 0}},
        {"shift = 0x1", 16, {1, 0, 0, 0}},
        {"alt = 0x1", 18, {1, 0, 0, 0}},
        {"shift alt = 0x1", 0x40010, {1, 0, 0, 0}},
        {"numpad* = 0x1", 106, {1, 0, 0, 0}},
        {"numpad+ = 0x1", 107, {1, 0, 0, 0}},
        {"numpad- = 0x1", 109, {1, 0, 0, 0}},
        {"numpad. = 0x1", 110, {1, 0, 0, 0}},
        {"~ = 0x1", 192, {1, 0, 0, 0}},
        {"_ = 0x1", 189, {1, 0, 0, 0}},
        {"+ = 0x1", 187, {1, 0, 0, 0}},
        {"{ = 0x1", 219, {1, 0, 0, 0}},
        {"] = 0x1", 221, {1, 0, 0, 0}},
        {"| = 0x1", 220, {1, 0, 0, 0}},
        {"\\ = 0x1", 220, {1, 0, 0, 0}},
        {": = 0x1", 186, {1, 0, 0, 0}},
        {"' = 0x1", 222, {1, 0, 0, 0}},
        {"\" = 0x1", 222, {1, 0, 0, 0}},
        {"< = 0x1", 188, {1, 0, 0, 0}},
        {"> = 0x1", 190, {1, 0, 0, 0}},
        {"? = 0x1", 191, {1, 0, 0, 0}},
        {"; a = 0x1", 0, {}},
        {"// a = 0x1", 0, {}},
        {"a = 5", 0, {}},
        {"a 0x5", 0, {}},
        {"numpad = 0x1", 0, {}},
    };
    for (const LineCase& c : cases) {
        const auto result = ParseText(c.line);
        if (c.key == 0) {
            EXPECT_TRUE(result.entries.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(result.entries.size(), 1u) << c.line;
        EXPECT_EQ(result.entries.begin()->first, c.key) << c.line;
        EXPECT_EQ(result.entries.begin()->second, c.message) << c.line;
        EXPECT_TRUE(result.problems.empty()) << c.line;
    }
}

TEST(AcceleratorText, KeyWordsWithAnIUnderATurkishLocale) {
    // There the C library pairs I with a dotless i and i with a dotted I, neither of them a byte.
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    const LineCase cases[] = {
        {"i = 0x1", 'I', {1, 0, 0, 0}},
        {"SHIFT INSERT = 0x2", 0x1002d, {2, 0, 0, 0}},
        {"PrintScreen = 0x3", 44, {3, 0, 0, 0}},
        {"NUMPAD1 = 0x4", 97, {4, 0, 0, 0}},
        {"F1 = 0xA", 112, {10, 0, 0, 0}},
    };
    for (const LineCase& c : cases) {
        const auto result = ParseText(c.line);
        ASSERT_EQ(result.entries.size(), 1u) << c.line;
        EXPECT_EQ(result.entries.begin()->first, c.key) << c.line;
        EXPECT_EQ(result.entries.begin()->second, c.message) << c.line;
    }
}

TEST(AcceleratorText, BadKeysAndNumbersAreRefusedWithTheirLineAndTheRestIsRead) {
    const std::string text =
        "ctrl = 0x10\r\n"           // 1: names no key
        "0x10000041 = 0x1\r\n"      // 2: a code that would forge the release flag
        "70000 = 0x1\n"             // 3: a decimal code past 16 bits
        "f99999999999 = 0x1\r"      // 4: no such function key
        "numpad99999 = 0x1\n"       // 5
        "b = 0x123456789\n"         // 6: a command word past 32 bits
        "c = 0xzz\n"                // 7: no digits
        "\n"                        // 8
        "d = 0x2\n"                 // 9: fine
        "d = 0x3\n"                 // 10: a second line for d is ignored, quietly
        "== 0x4\n" +                // 11: two "=" in a row leave no key
        std::string(2000, 'x') + " = 0x5\n" // 12: too long
        "e = 0x6";                  // 13: fine, without a final line break
    const auto result = ParseText(text);
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries.at('D'), (cKWMessage{2, 0, 0, 0}));
    EXPECT_EQ(result.entries.at('E'), (cKWMessage{6, 0, 0, 0}));
    std::vector<uint32> lines;
    for (const std::string& problem : result.problems) {
        EXPECT_EQ(problem.rfind("table, line ", 0), 0u) << problem;
        lines.push_back(uint32(std::stoul(problem.substr(12))));
    }
    EXPECT_EQ(lines, (std::vector<uint32>{1, 2, 3, 4, 5, 6, 7, 11, 12}));
}

TEST(AcceleratorText, LineBreaksOfAnyKindParseTheSame) {
    const auto crlf = ParseText("a = 0x1\r\nb = 0x2\r\n");
    const auto lf = ParseText("a = 0x1\nb = 0x2\n");
    const auto cr = ParseText("a = 0x1\rb = 0x2\r");
    EXPECT_EQ(crlf.entries.size(), 2u);
    EXPECT_EQ(crlf.entries, lf.entries);
    EXPECT_EQ(crlf.entries, cr.entries);
}

class KeyAccelerator : public ::testing::Test {
protected:
    KeyAccelerator() {
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        server = new cKWMessageServer;
        fw->AddSystemService(server);
        accelerator = new cJNWinKeyAccelerator;
    }
    ~KeyAccelerator() override {
        accelerator = nullptr;
        fw->RemoveSystemService(server);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        JNDropServiceCaches();
    }
    cKWMessage Key(uint32 kind, uint32 code, uint32 flags) { return cKWMessage{kind, code, flags, 1}; }

    cKWFramework* fw;
    cKWMessageServer* server;
    cJNAutoRefCount<cJNWinKeyAccelerator> accelerator;
};

TEST_F(KeyAccelerator, LookupsTakeModifiersAndReleaseAndIgnoreButtonsAndModifierKeys) {
    accelerator->RegisterAccelerator(0x41 | nKWAccelKey::kControl, 0x100);
    accelerator->RegisterAccelerator(0x41 | nKWAccelKey::kRelease, 0x101);
    accelerator->RegisterAccelerator(16, 0x102);
    uint32 id = 0;
    EXPECT_TRUE(accelerator->TestForAccelerator(0x41, 0x2 | 0x10, true, id)) << "a held button does not count";
    EXPECT_EQ(id, 0x100u);
    EXPECT_FALSE(accelerator->TestForAccelerator(0x41, 0x2, false, id)) << "a press entry does not fire on release";
    EXPECT_TRUE(accelerator->TestForAccelerator(Key(6, 0x41, 0), id));
    EXPECT_EQ(id, 0x101u);
    EXPECT_FALSE(accelerator->TestForAccelerator(16, 0, true, id)) << "shift alone never matches";
    EXPECT_FALSE(accelerator->TestForAccelerator(0x41, 0xffffffff, true, id));
    EXPECT_FALSE(accelerator->TestForAccelerator(Key(4, 0x41, 2), id)) << "characters are no key messages";
    EXPECT_FALSE(accelerator->TestForAccelerator(0x10041, 0, true, id)) << "a code past 16 bits is no flag";

    EXPECT_TRUE(accelerator->IsAcceleratorPresent(0x41, false, false));
    EXPECT_TRUE(accelerator->IsAcceleratorPresent(0x41, true, false)) << "the release entry, its flag cleared";
    EXPECT_FALSE(accelerator->IsAcceleratorPresent(0x41, true, true));
    EXPECT_TRUE(accelerator->IsAcceleratorPresent(0x41 | nKWAccelKey::kControl, true, true));

    uint32 keys[1] = {};
    uint32 count = 0;
    EXPECT_EQ(accelerator->GetKeysForAccelerator(0x100, keys, count), 1u);
    EXPECT_EQ(count, 0u) << "capacity 0 stores nothing";
    accelerator->RegisterAccelerator(0x42, 0x100);
    count = 1;
    EXPECT_EQ(accelerator->GetKeysForAccelerator(0x100, keys, count), 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(keys[0], 0x42u) << "ascending";

    EXPECT_TRUE(accelerator->RegisterAccelerator(0x42, 0x999));
    EXPECT_TRUE(accelerator->TestForAccelerator(0x42, 0, true, id));
    EXPECT_EQ(id, 0x100u) << "the first registration stays";
    EXPECT_TRUE(accelerator->UnregisterAccelerator(0x42));
    EXPECT_FALSE(accelerator->UnregisterAccelerator(0x42));
}

TEST_F(KeyAccelerator, AMatchIsSentToTheMessageServerAndWithoutOneTheKeyIsNotSwallowed) {
    struct Listener : cIKWMessageTarget, cJNRefCount {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool DoMessage(cKWMessage& m) override {
            got.push_back(m);
            return true;
        }
        std::vector<cKWMessage> got;
    };
    accelerator->RegisterAccelerator(0x53 | nKWAccelKey::kShift, cKWMessage{0x777, 1, 2, 3});
    EXPECT_FALSE(accelerator->ProcessAccelerator(Key(5, 0x53, 1))) << "no server yet";

    cJNAutoRefCount<Listener> listener(new Listener);
    server->AddNotification(listener, 0x777);
    accelerator->Init();
    EXPECT_TRUE(accelerator->ProcessAccelerator(Key(5, 0x53, 1)));
    EXPECT_FALSE(accelerator->ProcessAccelerator(Key(5, 0x54, 1)));
    ASSERT_EQ(listener->got.size(), 1u);
    EXPECT_EQ(listener->got[0], (cKWMessage{0x777, 1, 2, 3}));
    server->RemoveNotification(listener, 0x777);
}

TEST_F(KeyAccelerator, ATableResourceFillsAnAccelerator) {
    cKWWinKeyAcceleratorResFactory* factory = new cKWWinKeyAcceleratorResFactory;
    cJNAutoRefCount<cKWWinKeyAcceleratorResFactory> holder(factory);
    void* out = nullptr;
    EXPECT_FALSE(factory->CreateInstance(0x1234, kIKWWinKeyAcceleratorResIID, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(factory->CreateInstance(kKeyAcceleratorResourceType, kIKWWinKeyAcceleratorResIID, &out));
    cJNAutoRefCount<cIKWWinKeyAcceleratorRes> table(static_cast<cIKWWinKeyAcceleratorRes*>(out));
    table->Release();

    const std::string text = "control s = 0x10\nbogus = 0x11\nz up = 0x12 0x1\n";
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(std::vector<uint8>(text.begin(), text.end())));
    auto* resource = dynamic_cast<cJNWinKeyAcceleratorRes*>(static_cast<cIKWWinKeyAcceleratorRes*>(table));
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(factory->SerialRead(*resource, *record));
    EXPECT_FALSE(factory->SerialWrite(*resource, *record));
    EXPECT_TRUE(table->RegisterResources(accelerator));
    uint32 id = 0;
    EXPECT_TRUE(accelerator->TestForAccelerator('S', 2, true, id));
    EXPECT_EQ(id, 0x10u);
    cKWMessage mapped{};
    EXPECT_TRUE(accelerator->TestForAccelerator('Z', 0, false, mapped));
    EXPECT_EQ(mapped, (cKWMessage{0x12, 1, 0, 0}));
    EXPECT_EQ(resource->Entries().size(), 2u);
}

} // namespace
