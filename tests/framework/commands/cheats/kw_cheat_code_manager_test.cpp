#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/cheats/cheat_test_support.h"
#include "framework/messages/message_test_targets.h"

namespace {

using cheattest::CheatTest;
using msgtest::Journal;

TEST_F(CheatTest, TypedTextMatchesTheFirstCodeItBeginsWith) {
    ASSERT_TRUE(manager->RegisterCheatCode(2, cJNString("ab")));
    ASSERT_TRUE(manager->RegisterCheatCode(3, cJNString("abc")));
    ASSERT_TRUE(manager->RegisterCheatCode(5, cJNString("Money")));
    EXPECT_FALSE(manager->RegisterCheatCode(9, cJNString("Money"))); // same text, same case
    EXPECT_TRUE(manager->RegisterCheatCode(9, cJNString("MONEY")));  // other case is another code

    struct Case {
        const char* typed;
        uint32 result;
        uint32 id;
    } cases[] = {
        {"MONEY", 2, 5},     // case ignored, same length
        {"money 100", 1, 5}, // arguments follow the code
        {"abc", 1, 2},       // the earlier, shorter code wins
        {"ab", 2, 2},        //
        {" money", 0, 0},    // nothing is trimmed
        {"mone", 0, 0},      // shorter than every code
        {"", 0, 0},          // empty text matches nothing
    };
    for (const Case& c : cases) {
        uint32 id = 77;
        EXPECT_EQ(manager->DoesCheatCodeMatch(cJNString(c.typed), id), c.result) << c.typed;
        EXPECT_EQ(id, c.id) << c.typed;
    }

    ASSERT_TRUE(manager->EnableCheatCodes(false, cJNString()));
    uint32 id = 77;
    EXPECT_EQ(manager->DoesCheatCodeMatch(cJNString("money"), id), 0u);
    EXPECT_EQ(id, 0u);

    // The list of texts, as registered and in order; a short array gets what fits.
    uint32 count = 0;
    EXPECT_EQ(manager->GetListOfAllCheatStrings(nullptr, count), 4u);
    EXPECT_EQ(count, 0u);
    cIKWString* texts[3] = {};
    count = 3;
    EXPECT_EQ(manager->GetListOfAllCheatStrings(texts, count), 3u);
    EXPECT_STREQ(texts[2]->ToChar(), "Money");
    EXPECT_TRUE(manager->UnregisterCheatCode(2));
    EXPECT_FALSE(manager->UnregisterCheatCode(2));
    manager->EnableCheatCodes(true, cJNString());
    EXPECT_EQ(manager->DoesCheatCodeMatch(cJNString("abc"), id), 2u);
    EXPECT_EQ(id, 3u);
}

// The texts handed out belong to the manager and stay where they are while other codes come and
// go: a list taken once still reads the right texts after many more registrations and after an
// earlier code has been unregistered.
TEST_F(CheatTest, ListedTextsStayValidWhileOtherCodesComeAndGo) {
    ASSERT_TRUE(manager->RegisterCheatCode(1, cJNString("first")));
    ASSERT_TRUE(manager->RegisterCheatCode(2, cJNString("second")));
    ASSERT_TRUE(manager->RegisterCheatCode(3, cJNString("third")));
    cIKWString* texts[3] = {};
    uint32 count = 3;
    ASSERT_EQ(manager->GetListOfAllCheatStrings(texts, count), 3u);
    for (uint32 i = 0; i < 100; ++i)
        ASSERT_TRUE(manager->RegisterCheatCode(100 + i, cJNString(("code" + std::to_string(i)).c_str())));
    ASSERT_TRUE(manager->UnregisterCheatCode(1));
    EXPECT_STREQ(texts[1]->ToChar(), "second");
    EXPECT_STREQ(texts[2]->ToChar(), "third");
    count = 1;
    ASSERT_EQ(manager->GetListOfAllCheatStrings(texts, count), 1u);
    EXPECT_STREQ(texts[0]->ToChar(), "second");
}

TEST_F(CheatTest, AnEmptyCodeMatchesEveryText) {
    manager->RegisterCheatCode(4, cJNString(""));
    uint32 id = 0;
    EXPECT_EQ(manager->DoesCheatCodeMatch(cJNString("anything"), id), 1u);
    EXPECT_EQ(id, 4u);
}

// Each receiver reads the text through the pointer word while it is being told.
struct Heard {
    uint32 type;
    uint32 id;
    std::string text;
};

TEST_F(CheatTest, EnteredCodesAndSwitchesReachTheirSubscribers) {
    Journal journal;
    std::vector<Heard> heardAll, heardMoney, heard2;
    cJNAutoRefCount<msgtest::Target> all(new msgtest::Target("all", journal));
    cJNAutoRefCount<msgtest::Target> money(new msgtest::Target("money", journal));
    msgtest::FixedTarget2 second("second", journal);
    all->onMessage = [&](cKWMessage& m) {
        heardAll.push_back({m.type, uint32(m.data1), reinterpret_cast<cIKWString*>(m.data2)->ToChar()});
        EXPECT_EQ(m.data3, 0u);
    };
    money->onMessage = [&](cKWMessage& m) {
        heardMoney.push_back({m.type, uint32(m.data1), reinterpret_cast<cIKWString*>(m.data2)->ToChar()});
    };
    second.onMessage = [&](cIKWMessage2* m) {
        auto* standard = static_cast<cIKWMessage2Standard*>(m);
        heard2.push_back(
            {m->GetType(), standard->GetData1(), static_cast<cIKWString*>(standard->GetVoid2())->ToChar()});
    };

    manager->RegisterCheatCode(5, cJNString("money"));
    manager->RegisterCheatCode(6, cJNString("power"));
    ASSERT_TRUE(manager->AddNotification(all, 0));
    EXPECT_FALSE(manager->AddNotification(all, 0));
    ASSERT_TRUE(manager->AddNotification(money, 5));
    ASSERT_TRUE(manager->AddNotification2(&second, 0));
    EXPECT_EQ(all->refs, 2u); // ours and the manager's
    EXPECT_EQ(second.refs, 1u);

    uint32 id = 0;
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("Money 500"), id));
    EXPECT_EQ(id, 5u);
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("power"), id));
    EXPECT_FALSE(manager->DoDefaultCheatCodeProcessing(cJNString("nothing"), id));
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("disable"), id));
    EXPECT_FALSE(manager->DoDefaultCheatCodeProcessing(cJNString("money"), id)); // disabled: nothing sent
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("  Enable  "), id));

    // Legacy subscribers first, in subscription order, then the message-server-2 ones.
    Journal expectedJournal;
    for (const char* name : {"all", "money", "second", "all", "second", "all", "second", "all", "second"})
        expectedJournal.push_back(std::string(name) + ":" + std::to_string(kKWCheatCodeMessageType));
    EXPECT_EQ(journal, expectedJournal);
    const std::vector<std::pair<uint32, std::string>> expected = {
        {5, "Money 500"}, {6, "power"}, {kKWCheatCodesDisabledID, ""}, {kKWCheatCodesEnabledID, ""}};
    ASSERT_EQ(heardAll.size(), expected.size());
    ASSERT_EQ(heard2.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heardAll[i].type, kKWCheatCodeMessageType);
        EXPECT_EQ(heardAll[i].id, expected[i].first);
        EXPECT_EQ(heardAll[i].text, expected[i].second);
        EXPECT_EQ(heard2[i].type, kKWCheatCodeMessageType);
        EXPECT_EQ(heard2[i].id, expected[i].first);
        EXPECT_EQ(heard2[i].text, expected[i].second);
    }
    ASSERT_EQ(heardMoney.size(), 1u);
    EXPECT_EQ(heardMoney[0].text, "Money 500");

    EXPECT_TRUE(manager->RemoveNotification(money, 5));
    EXPECT_FALSE(manager->RemoveNotification(money, 5));
    EXPECT_EQ(money->refs, 1u);
    EXPECT_TRUE(manager->RemoveNotification2(&second, 0));
    EXPECT_EQ(second.refs, 0u);
    manager = nullptr; // lets go of the remaining subscriber
    EXPECT_EQ(all->refs, 1u);
}

TEST_F(CheatTest, ASubscriberMayUnsubscribeWhileBeingTold) {
    Journal journal;
    int deaths = 0;
    auto* leaving = new msgtest::Target("leaving", journal);
    leaving->deaths = &deaths;
    cJNAutoRefCount<msgtest::Target> staying(new msgtest::Target("staying", journal));
    manager->AddNotification(leaving, 0);
    manager->AddNotification(staying, 0);
    leaving->onMessage = [&](cKWMessage&) {
        manager->RemoveNotification(leaving, 0); // the manager held the only reference
        manager->RemoveNotification(staying, 0);
    };
    manager->RegisterCheatCode(1, cJNString("x"));
    uint32 id = 0;
    manager->DoDefaultCheatCodeProcessing(cJNString("x"), id);
    // Everyone subscribed when the code came in is told, and the leaver dies afterwards.
    const std::string type = ":" + std::to_string(kKWCheatCodeMessageType);
    EXPECT_EQ(journal, (Journal{"leaving" + type, "staying" + type}));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(staying->refs, 1u);
}

// The entry dialog may hand the manager a code's own text from the list; a receiver that
// unregisters that code while others are still to be told must not leave them a freed text.
TEST_F(CheatTest, EveryReceiverGetsTheTextEvenWhenAnEarlierOneUnregistersItsCode) {
    Journal journal;
    cJNAutoRefCount<msgtest::Target> first(new msgtest::Target("first", journal));
    cJNAutoRefCount<msgtest::Target> second(new msgtest::Target("second", journal));
    cJNAutoRefCount<msgtest::Target2> third(new msgtest::Target2("third", journal));
    manager->AddNotification(first, 0);
    manager->AddNotification(second, 0);
    manager->AddNotification2(third, 0);
    manager->RegisterCheatCode(7, cJNString("rosebud"));
    std::vector<std::string> seen;
    first->onMessage = [&](cKWMessage&) { EXPECT_TRUE(manager->UnregisterCheatCode(7)); };
    second->onMessage = [&](cKWMessage& m) {
        seen.push_back(reinterpret_cast<const cIKWString*>(m.data2)->ToChar());
    };
    third->onMessage = [&](cIKWMessage2* m) {
        auto* standard = static_cast<cIKWMessage2Standard*>(m);
        seen.push_back(static_cast<const cIKWString*>(standard->GetVoid2())->ToChar());
    };
    cIKWString* listed[1] = {};
    uint32 count = 1;
    ASSERT_EQ(manager->GetListOfAllCheatStrings(listed, count), 1u);
    uint32 id = 0;
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(*listed[0], id));
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(seen, (std::vector<std::string>{"rosebud", "rosebud"}));
    EXPECT_EQ(manager->HasUserUsedCheat(7), 1u) << "still recorded as entered";
    manager->RemoveNotification(first, 0);
    manager->RemoveNotification(second, 0);
    manager->RemoveNotification2(third, 0);
}

TEST_F(CheatTest, StatesAndHistory) {
    const uint32 today = cheattest::Today();
    manager->RegisterCheatCode(5, cJNString("money"));
    uint32 id = 0;
    manager->DoDefaultCheatCodeProcessing(cJNString("money"), id);
    manager->DoDefaultCheatCodeProcessing(cJNString("money 1"), id);
    for (uint32 s : {40u, 10u, 30u, 20u, 50u})
        ASSERT_TRUE(manager->SetCheatState(s, true));
    ASSERT_TRUE(manager->SetCheatState(30, false));
    EXPECT_TRUE(manager->GetCheatState(10));
    EXPECT_FALSE(manager->GetCheatState(30));

    EXPECT_EQ(manager->HasUserUsedCheat(5), 2u);
    EXPECT_EQ(manager->HasUserUsedCheat(10), 0u); // state switches are not entries
    using R = cKWCheatCodeManager::CheatCodeHistoryRecord;
    const std::vector<R> expected = {{5, today, 0, 0},  {5, today, 0, 0},  {40, today, 1, 0},
                                     {10, today, 1, 0}, {30, today, 1, 0}, {20, today, 1, 0},
                                     {50, today, 1, 0}, {30, today, 2, 0}};
    EXPECT_EQ(manager->GetHistory(), expected);

    uint32 ids[2] = {};
    uint32 count = 0;
    EXPECT_EQ(manager->GetCheatsWithEnabledStates(nullptr, count), 4u);
    count = 2;
    EXPECT_EQ(manager->GetCheatsWithEnabledStates(ids, count), 2u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[0], 10u);
    EXPECT_EQ(ids[1], 20u);

    manager->EnableCheatCodeHistory(false);
    manager->SetCheatState(60, true);
    manager->DoDefaultCheatCodeProcessing(cJNString("money"), id);
    EXPECT_EQ(manager->GetHistory().size(), expected.size());
    EXPECT_TRUE(manager->GetCheatState(60));

    manager->ClearAllEnabledCheatStates();
    EXPECT_FALSE(manager->GetCheatState(10));
    EXPECT_EQ(manager->GetHistory().size(), expected.size());
    manager->ClearCheatCodeHistory();
    EXPECT_EQ(manager->HasUserUsedCheat(5), 0u);

    EXPECT_TRUE(manager->SetStateShouldBeSaved(5, false));
    EXPECT_FALSE(manager->SetStateShouldBeSaved(6, false));
}

TEST_F(CheatTest, TypedCommandWordsLockAndUnlockIgnoringCase) {
    uint32 id = 0;
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("\tDISABLE  Secret "), id));
    EXPECT_FALSE(manager->GetCheatCodesEnabled());
    EXPECT_TRUE(manager->IsLocked());
    // The command word is recognised whatever the password; a wrong one leaves the lock shut.
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("enable other"), id));
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("enable"), id));
    EXPECT_FALSE(manager->GetCheatCodesEnabled());
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("enable SECRET"), id));
    EXPECT_TRUE(manager->GetCheatCodesEnabled());
    EXPECT_FALSE(manager->IsLocked());

    // Custom words, stored lower-cased; with both empty typed text is only ever a code.
    manager->SetEnableDisableStrings(cJNString("Open"), cJNString("Shut"));
    EXPECT_FALSE(manager->DoDefaultCheatCodeProcessing(cJNString("disable"), id));
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("shut"), id));
    EXPECT_FALSE(manager->GetCheatCodesEnabled());
    EXPECT_FALSE(manager->IsLocked());
    EXPECT_TRUE(manager->DoDefaultCheatCodeProcessing(cJNString("OPEN"), id));
    EXPECT_TRUE(manager->GetCheatCodesEnabled());
    manager->SetEnableDisableStrings(cJNString(), cJNString());
    EXPECT_FALSE(manager->DoDefaultCheatCodeProcessing(cJNString("shut"), id));

    // With one word empty, only the other is a command: other text neither locks nor unlocks.
    manager->SetEnableDisableStrings(cJNString("open"), cJNString());
    EXPECT_FALSE(manager->DoDefaultCheatCodeProcessing(cJNString("hello there"), id));
    EXPECT_TRUE(manager->GetCheatCodesEnabled());
    EXPECT_FALSE(manager->IsLocked());
    ASSERT_TRUE(manager->EnableCheatCodes(false, cJNString()));
    manager->SetEnableDisableStrings(cJNString(), cJNString("shut"));
    EXPECT_FALSE(manager->DoDefaultCheatCodeProcessing(cJNString("hello"), id));
    EXPECT_FALSE(manager->GetCheatCodesEnabled());
}

TEST_F(CheatTest, SwitchingWithAPasswordComparesExactly) {
    const std::string longest(64, 'p');
    EXPECT_FALSE(manager->EnableCheatCodes(false, cJNString((longest + "p").c_str())));
    EXPECT_TRUE(manager->GetCheatCodesEnabled());
    EXPECT_FALSE(manager->EnableCheatCodes(true, cJNString())); // on while on

    ASSERT_TRUE(manager->EnableCheatCodes(false, cJNString("Pw")));
    EXPECT_FALSE(manager->EnableCheatCodes(false, cJNString("x"))); // off while off
    EXPECT_FALSE(manager->EnableCheatCodes(true, cJNString("pw")));
    EXPECT_FALSE(manager->EnableCheatCodes(true, cJNString("Pw ")));
    EXPECT_FALSE(manager->EnableCheatCodes(true, cJNString()));
    EXPECT_TRUE(manager->EnableCheatCodes(true, cJNString("Pw")));

    // 64 characters are allowed, counted as characters: 64 two-byte letters too.
    std::string wide;
    for (int i = 0; i < 64; ++i)
        wide += "\xC3\xA9";
    ASSERT_TRUE(manager->EnableCheatCodes(false, cJNString(wide.c_str())));
    EXPECT_TRUE(manager->EnableCheatCodes(true, cJNString(wide.c_str())));
}

TEST_F(CheatTest, TheLockHoldsASaltedDigestNeverThePassword) {
    ASSERT_TRUE(manager->EnableCheatCodes(false, cJNString("hunter2")));
    uint32 size = 0;
    ASSERT_TRUE(manager->GetCheatCodePassword(nullptr, size));
    ASSERT_EQ(size, cCheatLockHash::kBlobBytes);
    std::vector<char> blob(size);
    uint32 small = size - 1;
    EXPECT_FALSE(manager->GetCheatCodePassword(blob.data(), small));
    EXPECT_EQ(small, size);
    ASSERT_TRUE(manager->GetCheatCodePassword(blob.data(), size));
    const std::string bytes(blob.begin(), blob.end());
    EXPECT_EQ(cheattest::Word(blob, 0), 56u);
    EXPECT_EQ(bytes.substr(4, 4), "CLH1");
    for (uint32 i = 0; i < cCheatLockHash::kSaltBytes; ++i)
        EXPECT_EQ(uint8(blob[8 + i]), i);
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);

    // A second lock of the same password gets a new salt, so a new digest.
    manager->EnableCheatCodes(true, cJNString("hunter2"));
    manager->EnableCheatCodes(false, cJNString("hunter2"));
    std::vector<char> again(56);
    size = 56;
    manager->GetCheatCodePassword(again.data(), size);
    EXPECT_NE(std::string(again.begin() + 24, again.end()), bytes.substr(24));

    // The blob moves to another manager, which then needs the same password.
    cJNAutoRefCount<cKWCheatCodeManager> other(new cKWCheatCodeManager);
    other->EnableCheatCodes(false, cJNString());
    ASSERT_TRUE(other->SetCheatCodePassword(blob.data(), 56));
    EXPECT_TRUE(other->GetCheatCodesEnabled());
    other->EnableCheatCodes(false, cJNString()); // off without a new password keeps the lock
    EXPECT_FALSE(other->EnableCheatCodes(true, cJNString("hunter3")));
    EXPECT_TRUE(other->EnableCheatCodes(true, cJNString("hunter2")));

    // A blob whose length word is not its size is refused and no lock remains.
    ASSERT_TRUE(other->SetCheatCodePassword(blob.data(), 56));
    EXPECT_FALSE(other->SetCheatCodePassword(blob.data(), 52));
    EXPECT_FALSE(other->IsLocked());
    EXPECT_TRUE(other->SetCheatCodePassword(nullptr, 0));
    EXPECT_FALSE(other->IsLocked());
}

TEST_F(CheatTest, WithoutRandomBytesNoLockIsMade) {
    cCheatLockHash::SetRandomSource(&cheattest::NoRandom);
    EXPECT_FALSE(manager->EnableCheatCodes(false, cJNString("pw")));
    EXPECT_TRUE(manager->GetCheatCodesEnabled());
    EXPECT_FALSE(manager->IsLocked());
}

TEST_F(CheatTest, SaveDataLayout) {
    // Nothing held: the five words 20, 0, 0, 0, 0.
    EXPECT_EQ(SaveData(*manager), (cheattest::Block().Word(20).Word(0).Word(0).Word(0).Word(0).bytes));

    const uint32 today = cheattest::Today();
    manager->SetCheatState(9, true);
    manager->ClearCheatCodeHistory();
    manager->SetCheatState(3, true); // one record
    manager->EnableCheatCodes(false, cJNString("pw"));
    uint32 blobSize = 56;
    std::vector<char> blob(blobSize);
    manager->GetCheatCodePassword(blob.data(), blobSize);

    const std::vector<char> block = SaveData(*manager);
    cheattest::Block expected;
    expected.Word(20 + 56 + 16 + 8).Word(56).Word(56);
    expected.bytes.insert(expected.bytes.end(), blob.begin(), blob.end());
    expected.Word(16).Word(3).Word(today).Word(1).Word(0).Word(8).Word(3).Word(9);
    EXPECT_EQ(block, expected.bytes);

    uint32 size = uint32(block.size()) - 1;
    std::vector<char> shortBuffer(size);
    EXPECT_FALSE(manager->GetCheatCodeSaveData(shortBuffer.data(), size));
    EXPECT_EQ(size, block.size());

    // Read into a fresh manager and written out again, byte for byte; the lock comes along.
    cJNAutoRefCount<cKWCheatCodeManager> other(new cKWCheatCodeManager);
    ASSERT_TRUE(other->SetCheatCodeSaveData(block.data(), uint32(block.size())));
    EXPECT_EQ(SaveData(*other), block);
    EXPECT_TRUE(other->GetCheatCodesEnabled()); // the enabled flag is not part of the data
    other->EnableCheatCodes(false, cJNString());
    EXPECT_FALSE(other->EnableCheatCodes(true, cJNString("PW")));
    EXPECT_TRUE(other->EnableCheatCodes(true, cJNString("pw")));
}

TEST_F(CheatTest, LoadingACityReplacesTheCheatDataOfTheLastOne) {
    cJNAutoRefCount<cKWCheatCodeManager> first(new cKWCheatCodeManager);
    first->SetCheatState(1, true);
    first->SetCheatState(2, true);
    first->EnableCheatCodes(false, cJNString("first"));
    const std::vector<char> firstCity = SaveData(*first);
    // No lock, one record, no states.
    const std::vector<char> second =
        cheattest::Block().Word(36).Word(0).Word(0).Word(16).Word(7).Word(99).Word(0).Word(0).Word(0).bytes;

    manager->SetCheatState(50, true);
    ASSERT_TRUE(manager->SetCheatCodeSaveData(firstCity.data(), uint32(firstCity.size())));
    EXPECT_FALSE(manager->GetCheatState(50));
    EXPECT_EQ(manager->GetHistory(), first->GetHistory());
    EXPECT_EQ(SaveData(*manager), firstCity);
    EXPECT_TRUE(manager->IsLocked());

    ASSERT_TRUE(manager->SetCheatCodeSaveData(second.data(), uint32(second.size())));
    EXPECT_FALSE(manager->GetCheatState(1));
    EXPECT_FALSE(manager->GetCheatState(2));
    EXPECT_FALSE(manager->IsLocked());
    using R = cKWCheatCodeManager::CheatCodeHistoryRecord;
    EXPECT_EQ(manager->GetHistory(), (std::vector<R>{{7, 99, 0, 0}}));
    EXPECT_EQ(manager->HasUserUsedCheat(7), 1u);

    // No block at all restores nothing and changes nothing.
    EXPECT_TRUE(manager->SetCheatCodeSaveData(nullptr, 0));
    EXPECT_EQ(manager->HasUserUsedCheat(7), 1u);
}

TEST_F(CheatTest, AnOldCompressedPasswordIsTakenAndKeptOnlyAsADigest) {
    const std::vector<char> block = cheattest::BlockWithLock(cheattest::LegacyBlob("oldpw"));
    ASSERT_TRUE(manager->SetCheatCodeSaveData(block.data(), uint32(block.size())));
    ASSERT_TRUE(manager->IsLocked());

    const std::vector<char> saved = SaveData(*manager);
    ASSERT_EQ(saved.size(), 20u + 56u);
    EXPECT_EQ(cheattest::Word(saved, 8), 56u);
    EXPECT_EQ(std::string(saved.begin() + 16, saved.begin() + 20), "CLH1");

    manager->EnableCheatCodes(false, cJNString());
    EXPECT_FALSE(manager->EnableCheatCodes(true, cJNString("oldp")));
    EXPECT_TRUE(manager->EnableCheatCodes(true, cJNString("oldpw")));

    // The same form is taken as a lock blob directly.
    const std::vector<uint8> legacy = cheattest::LegacyBlob("other");
    ASSERT_TRUE(
        manager->SetCheatCodePassword(reinterpret_cast<const char*>(legacy.data()), uint32(legacy.size())));
    uint32 size = 0;
    manager->GetCheatCodePassword(nullptr, size);
    EXPECT_EQ(size, 56u);
}

// Blocks that do not hold together are refused and leave the manager as it was.
TEST_F(CheatTest, HostileSaveBlocksAreRefused) {
    using cheattest::Block;
    std::vector<uint8> goodLock(56);
    {
        cJNAutoRefCount<cKWCheatCodeManager> m(new cKWCheatCodeManager);
        m->EnableCheatCodes(false, cJNString("pw"));
        uint32 n = 56;
        m->GetCheatCodePassword(reinterpret_cast<char*>(goodLock.data()), n);
    }
    std::vector<uint8> wrongMarker = goodLock;
    wrongMarker[4] = 'X';
    std::vector<uint8> lyingLength = goodLock;
    store_le32(lyingLength.data(), 4000); // the over-read of a lock blob that claims more than it has
    std::vector<uint8> badStream = cheattest::LegacyBlob("password");
    badStream[6] = 0x7F; // declared size far beyond the stream
    std::vector<uint8> cutStream = cheattest::LegacyBlob("password");
    cutStream.resize(cutStream.size() - 2);
    store_le32(cutStream.data(), uint32(cutStream.size()));
    const std::vector<uint8> tooLong = cheattest::LegacyBlob(std::string(65, 'x'));

    struct Case {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"three bytes", {20, 0, 0}},
        {"shorter than the header", Block().Word(20).Word(0).Word(0).Word(0).bytes},
        {"total beyond the bytes", Block().Word(24).Word(0).Word(0).Word(0).Word(0).bytes},
        {"total below the header", Block().Word(16).Word(0).Word(0).Word(0).Word(0).bytes},
        {"total larger than its parts", Block().Word(24).Word(0).Word(0).Word(0).Word(0).Word(0).bytes},
        {"padding not the blob rounded up",
         Block().Word(28).Word(8).Word(3).Word(0).Word(0).Word(0).Word(0).bytes},
        {"blob longer than its padding", Block().Word(24).Word(4).Word(5).Word(0).Word(0).Word(0).bytes},
        {"padding beyond the total",
         Block().Word(20).Word(0xFFFFFFF0).Word(0xFFFFFFF0).Word(0).Word(0).bytes},
        {"history not whole records", Block().Word(28).Word(0).Word(0).Word(8).Word(1).Word(2).Word(0).bytes},
        {"history beyond the total", Block().Word(20).Word(0).Word(0).Word(0xFFFFFFF0).Word(0).bytes},
        {"states beyond the total", Block().Word(20).Word(0).Word(0).Word(0).Word(4).bytes},
        {"states not whole ids", Block().Word(24).Word(0).Word(0).Word(0).Word(3).Word(0).bytes},
        {"lock of no known form", cheattest::BlockWithLock({8, 0, 0, 0, 1, 2, 3, 4})},
        {"lock blob too short for a length word", cheattest::BlockWithLock({3, 0, 0})},
        {"digest lock with a wrong marker", cheattest::BlockWithLock(wrongMarker)},
        {"lock length word beyond the blob", cheattest::BlockWithLock(lyingLength)},
        {"compressed lock that does not unpack", cheattest::BlockWithLock(badStream)},
        {"compressed lock cut short", cheattest::BlockWithLock(cutStream)},
        {"compressed lock longer than a password", cheattest::BlockWithLock(tooLong)},
    };

    manager->SetCheatState(5, true);
    manager->EnableCheatCodes(false, cJNString("mine"));
    manager->EnableCheatCodes(true, cJNString("mine"));
    manager->EnableCheatCodes(false, cJNString("mine"));
    const std::vector<char> before = SaveData(*manager);
    for (const Case& c : cases) {
        // An exactly sized copy, so that any read past the end is caught.
        std::vector<char> exact(c.bytes);
        EXPECT_FALSE(manager->SetCheatCodeSaveData(exact.data(), uint32(exact.size()))) << c.what;
        EXPECT_EQ(SaveData(*manager), before) << c.what;
    }

    // Every cut of a good block is refused.
    cJNAutoRefCount<cKWCheatCodeManager> source(new cKWCheatCodeManager);
    source->SetCheatState(1, true);
    source->EnableCheatCodes(false, cJNString("pw"));
    const std::vector<char> good = SaveData(*source);
    for (uint32 n = 1; n < good.size(); ++n) {
        std::vector<char> cut(good.begin(), good.begin() + n);
        EXPECT_FALSE(manager->SetCheatCodeSaveData(cut.data(), n)) << n;
    }
    EXPECT_EQ(SaveData(*manager), before);
}

TEST_F(CheatTest, TheManagerIsASystemService) {
    EXPECT_EQ(manager->GetServiceID(), kKWCheatCodeManagerServiceID);
    EXPECT_EQ(manager->GetServicePriority(), kKWCheatCodeManagerPriority);
    EXPECT_EQ(static_cast<const cJNSystemService&>(*manager).GetServiceTickPriority(),
              kKWCheatCodeManagerPriority);
    cIKWCheatCodeManager* face = nullptr;
    ASSERT_TRUE(manager->QueryInterface(kIKWCheatCodeManagerIID, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(face, static_cast<cIKWCheatCodeManager*>(manager.get()));
    face->Release();
    cIKWSystemService* service = nullptr;
    ASSERT_TRUE(manager->QueryInterface(kIKWSystemServiceIID, reinterpret_cast<void**>(&service)));
    service->Release();
}

} // namespace
