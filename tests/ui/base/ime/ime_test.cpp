// The input-method server fed with compositions as the platform reports them, and the proxy that
// shows the composition window (a stand-in class) on the server's messages and watches the focus.
#include <gtest/gtest.h>

#include "framework/object/jn_com_dll_director.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "ui/base/ime/kw_win_ime_proxy.h"
#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/ime/kw_win_ime_windows.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

int& CompositionWindowsMade() {
    static int made = 0;
    return made;
}

// The composition window's class, so the proxy has something to show.
class FakeComposition : public cKWWin {
public:
    FakeComposition() { ++CompositionWindowsMade(); }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWWinIMECompositionIID)
            iid = kIKWWinIID;
        return cKWWin::QueryInterface(iid, out);
    }
};

cIKWUnknown* MakeFakeComposition() {
    return static_cast<cIKWWin*>(new FakeComposition);
}

class CompositionDirector : public cJNCOMDllDirector {
public:
    CompositionDirector() { AddCls(kKWWinIMECompositionClassID, &MakeFakeComposition); }
    uint32 GetDirectorID() const override { return 0x7e57c0df; }
};

// Notes the server's messages.
class IMEListener : public cIKWMessageTarget, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        std::string line = m.type == nKWIMEMsg::kCompositionStart     ? "start"
                           : m.type == nKWIMEMsg::kCompositionEnd     ? "end"
                           : m.type == nKWIMEMsg::kCompositionChanged ? "changed"
                                                                      : "caret";
        if (m.data1 != 0) {
            const auto* record = reinterpret_cast<const cKWIMECompositionStringData*>(m.data1);
            line += " " + std::to_string(record->length) + "@" + std::to_string(record->caret);
            if (record->text != nullptr)
                line += " " + std::to_string(uint32(record->text[0]));
        }
        heard.push_back(line);
        return true;
    }
    std::vector<std::string> heard;
};

class IME : public ToolkitWorld {
protected:
    IME() {
        // The stand-in hangs under the window director, so it answers before the toolkit's own
        // composition window, which other tests may have registered there for the whole program.
        static CompositionDirector director;
        JNGetCOMDllDirector()->AddDirector(GetKWWinCOMDllDirector());
        GetKWWinCOMDllDirector()->AddDirector(&director);
        server = new cKWWinIMEServer;
        fw->AddSystemService(server);
        server->Init();
        listener = new IMEListener;
        for (uint32 kind : {nKWIMEMsg::kCompositionStart, nKWIMEMsg::kCompositionEnd,
                            nKWIMEMsg::kCompositionChanged, nKWIMEMsg::kCompositionCaret})
            messages->AddNotification(listener, kind);
        CompositionWindowsMade() = 0;
    }
    ~IME() override {
        for (uint32 kind : {nKWIMEMsg::kCompositionStart, nKWIMEMsg::kCompositionEnd,
                            nKWIMEMsg::kCompositionChanged, nKWIMEMsg::kCompositionCaret})
            messages->RemoveNotification(listener, kind);
        server->Shutdown();
        fw->RemoveSystemService(server);
    }
    cKWWinIMEServer* server;
    cJNAutoRefCount<IMEListener> listener;
};

TEST_F(IME, CompositionsStartChangeAndEndWithTheirMessages) {
    server->OnComposition("", 0);
    EXPECT_TRUE(listener->heard.empty()) << "an empty composition ends nothing when none runs";
    server->OnComposition("\xe3\x81\x8b", 1); // か
    EXPECT_TRUE(server->GetCompositionActive());
    server->OnComposition("\xe3\x81\x8b\xe3\x81\xaa", 7); // かな, the cursor beyond the text
    const cKWIMECompositionStringData* record = server->GetCompositionStringData();
    ASSERT_NE(record->text, nullptr);
    EXPECT_EQ(record->length, 2u);
    EXPECT_EQ(record->text[1], u'\u306a');
    EXPECT_EQ(record->caret, 2u) << "held inside the text";
    EXPECT_EQ(record->attributes[1], 0);
    server->OnComposition("", 0);
    EXPECT_FALSE(server->GetCompositionActive());
    EXPECT_EQ(server->GetCompositionStringData()->text, nullptr);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"start", "changed 1@1 12363", "caret 1@1 12363",
                                                         "changed 2@2 12363", "caret 2@2 12363", "end"}));
    EXPECT_EQ(server->GetCandidateListData()->count, 0u) << "the platform shows no candidates";
    EXPECT_FALSE(server->SetCandidateListSelection(0));

    server->SetEnabled(false);
    listener->heard.clear();
    server->OnComposition("x", 1);
    EXPECT_TRUE(listener->heard.empty()) << "a disabled server hears nothing";
}

// A composition string set through the interface is what the record shows at once; the record
// never points at storage the string has left.
TEST_F(IME, TheRecordShowsACompositionStringSetThroughTheInterface) {
    server->OnComposition("ab", 2);
    const cKWIMECompositionStringData* record = server->GetCompositionStringData();
    const std::u16string longer(100, u'k'); // more than the first string's storage holds
    ASSERT_TRUE(server->SetCompositionString(longer.data(), uint32(longer.size())));
    ASSERT_EQ(record->length, longer.size());
    EXPECT_EQ(std::u16string(record->text, record->length), longer);
    EXPECT_EQ(record->attributes[99], 0);
    ASSERT_TRUE(server->SetCompositionString(nullptr, 0));
    EXPECT_EQ(record->text, nullptr);
    EXPECT_EQ(record->length, 0u);
}

TEST_F(IME, TheProxyShowsOneCompositionWindowWhileACompositionRuns) {
    cJNAutoRefCount<cKWWinIMEProxy> proxy(new cKWWinIMEProxy);
    proxy->Init();
    server->OnComposition("a", 1);
    cIKWWin* shown = proxy->GetCompositionWin();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetParentWin(), Main());
    EXPECT_FALSE(shown->GetFlag(cIKWWin::kWinFlagSortable));
    cKWMessage again{nKWIMEMsg::kCompositionStart, 0, 0, 0};
    proxy->DoMessage(again);
    EXPECT_EQ(CompositionWindowsMade(), 1) << "a second start does nothing";
    server->OnComposition("", 0);
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr);
    EXPECT_EQ(Main()->GetChildCount(), 0u);
    cKWMessage end{nKWIMEMsg::kCompositionEnd, 0, 0, 0};
    EXPECT_TRUE(proxy->DoMessage(end)) << "an end without a window does nothing";

    proxy->SetCompositionWinEnabled(false);
    server->OnComposition("b", 1);
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr);
    server->OnComposition("", 0);

    cKWMessage candidates{nKWIMEMsg::kCandidatesOpen, 0, 0, 0};
    proxy->DoMessage(candidates);
    EXPECT_EQ(proxy->GetCandidateListWin(), nullptr) << "no candidate-list class: nothing shown";
    proxy->Shutdown();
}

TEST_F(IME, TheProxyLooksAtTheFocusEveryFourthTickAndAtAnUnchangedOneEveryEighth) {
    cJNAutoRefCount<cKWWinIMEProxy> proxy(new cKWWinIMEProxy);
    proxy->Init();
    ProbeWin* field = Add("field", {0, 0, 5, 5});
    manager->KWSetFocus(field);
    proxy->SetTextEntryPreset(true);
    for (int i = 0; i < 3; ++i)
        proxy->OnTick(0);
    EXPECT_FALSE(proxy->IsTextEntryActive()) << "ticks 1 to 3 look at nothing";
    proxy->OnTick(0);
    EXPECT_TRUE(proxy->IsTextEntryActive()) << "tick 4";
    proxy->SetTextEntryPreset(false);
    for (int i = 0; i < 3; ++i)
        proxy->OnTick(0);
    EXPECT_TRUE(proxy->IsTextEntryActive());
    proxy->OnTick(0);
    EXPECT_FALSE(proxy->IsTextEntryActive()) << "tick 8: the same focus is looked at again";
    EXPECT_EQ(proxy->GetCaretX(), cKWWinIMEProxy::kNoCaret);
    proxy->Shutdown();
}

// A focus that is no text field can still take text: whoever answers the text-entry query (the
// city view's sign tool) says so and where its caret is, and the composition opens there. An
// unchanged focus is not looked at again on tick 12, only on tick 16.
TEST_F(IME, TheTextEntryQueryMakesTextEntryAndPlacesTheComposition) {
    class Answerer : public cIKWMessageTarget, public cJNRefCount {
    public:
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool DoMessage(cKWMessage& m) override {
            ++asked;
            EXPECT_EQ(m.data1, 0u);
            if (answer) {
                m.data1 = 1;
                m.data2 = 40;
                m.data3 = 50;
            }
            return true;
        }
        bool answer = true;
        int asked = 0;
    };
    cJNAutoRefCount<Answerer> answerer(new Answerer);
    messages->AddNotification(answerer, nKWIMEMsg::kTextEntryQuery);
    cJNAutoRefCount<cKWWinIMEProxy> proxy(new cKWWinIMEProxy);
    proxy->Init();
    manager->KWSetFocus(Add("not a field", {0, 0, 5, 5}));
    for (int i = 0; i < 4; ++i)
        proxy->OnTick(0);
    EXPECT_EQ(answerer->asked, 1);
    EXPECT_TRUE(proxy->IsTextEntryActive());
    EXPECT_EQ(proxy->GetCaretX(), 40);
    EXPECT_EQ(proxy->GetCaretY(), 50);
    server->OnComposition("a", 1);
    ASSERT_NE(proxy->GetCompositionWin(), nullptr);
    EXPECT_EQ(proxy->GetCompositionWin()->GetL(), 40);
    EXPECT_EQ(proxy->GetCompositionWin()->GetT(), 50);
    server->OnComposition("", 0);

    answerer->answer = false;
    for (int i = 0; i < 4; ++i)
        proxy->OnTick(0);
    EXPECT_EQ(answerer->asked, 2) << "tick 8";
    EXPECT_FALSE(proxy->IsTextEntryActive());
    EXPECT_EQ(proxy->GetCaretX(), cKWWinIMEProxy::kNoCaret);
    answerer->answer = true;
    for (int i = 0; i < 4; ++i)
        proxy->OnTick(0);
    EXPECT_EQ(answerer->asked, 2) << "tick 12 passes over an unchanged focus";
    EXPECT_FALSE(proxy->IsTextEntryActive());
    for (int i = 0; i < 4; ++i)
        proxy->OnTick(0);
    EXPECT_EQ(answerer->asked, 3) << "tick 16";
    EXPECT_TRUE(proxy->IsTextEntryActive());
    proxy->Shutdown();
    messages->RemoveNotification(answerer, nKWIMEMsg::kTextEntryQuery);
}

TEST_F(IME, TheLastReleaseOfARunningServerShutsItDown) {
    const uint32 messagesHeld = messages->RefCount();
    auto* second = new cKWWinIMEServer;
    second->AddRef();
    second->Init();
    ASSERT_EQ(messages->RefCount(), messagesHeld + 1);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(messages->RefCount(), messagesHeld) << "the server let go of the message server";
}

} // namespace

namespace {

// Composition text from the platform, UTF-16, becomes UTF-8 with the byte offset of each unit; a
// surrogate without its partner is one replacement character.
TEST(IMEText, UnitsBecomeUTF8WithTheOffsetOfEachUnit) {
    struct Case {
        std::u16string text;
        std::string utf8;
        std::vector<uint32> offsets;
    } cases[] = {
        {u"a", "a", {0, 1}},
        {u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD", {0, 2, 5}},
        {u"\U0001F3D9x", "\xF0\x9F\x8F\x99x", {0, 4, 4, 5}},
        {std::u16string{char16_t(0xD800), u'a'}, "\xEF\xBF\xBD"
                                                 "a",
         {0, 3, 4}},
        {std::u16string{u'a', char16_t(0xDC00)}, "a\xEF\xBF\xBD", {0, 1, 4}},
        {std::u16string{char16_t(0xD83C)}, "\xEF\xBF\xBD", {0, 3}},
    };
    for (const Case& c : cases) {
        std::vector<uint32> offsets{99};
        EXPECT_EQ(nKWIME::ToUTF8(c.text.data(), uint32(c.text.size()), &offsets), c.utf8);
        EXPECT_EQ(offsets, c.offsets) << c.utf8;
    }
    std::vector<uint32> offsets{99};
    EXPECT_EQ(nKWIME::ToUTF8(nullptr, 5, &offsets), "");
    EXPECT_EQ(offsets, std::vector<uint32>{0});
}

} // namespace
