// The world of the vocabulary tests: the script world with a control manager (fonts 1..255, "main9"
// mapped to 9), every fake control class made through the object model under its real class id and
// joined to the scripts through the vocabularies' join functions, and a 4 x 3 image under
// {00000001,00000002}. Build() reads one window tag into a fake; Check() reads a table of tags, each
// into a fake of its own, and compares the calls each made; RoundTrip() writes a window, reads the
// fragment back and writes that window again.
#pragma once

#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "ui/script/fakes/fake_controls.h"
#include "ui/script/fakes/fake_ctrl_mgr.h"
#include "ui/script/fakes/join_all.h"
#include "ui/script/fakes/script_world.h"
#include "ui/script/writer/script_writer.h"

namespace uiscripttest {

using Calls = std::vector<std::string>;

template <class T> cIKWUnknown* MakeFake() {
    return static_cast<cIKWWin*>(new T);
}

class VocabularyWorld : public ScriptWorld {
protected:
    VocabularyWorld() {
        controls = new FakeCtrlMgr;
        fw->AddSystemService(controls);
        controls->mappings[9] = cJNString("main9");
        controls->mappings[3] = cJNString("title");
        JNDropServiceCaches();
        RegisterFakes();
        image = new cKWBuffer;
        image->Init(4, 3, MakeColorType(8));
        resources.buffers[cKWPersistResourceKey(0x856ddbac, 1, 2)] = image.get();
    }
    ~VocabularyWorld() override {
        fw->RemoveSystemService(controls);
        JNDropServiceCaches();
    }

    static void RegisterFakes() {
        static bool done = false;
        if (done)
            return;
        done = true;
        using namespace nKWScriptClasses;
        TestClasses().AddCls(kFlatRectClass, &MakeFake<FakeFlatRect>);
        TestClasses().AddCls(kTextClass, &MakeFake<FakeText>);
        TestClasses().AddCls(kButtonClass, &MakeFake<FakeButton>);
        TestClasses().AddCls(kBMPClass, &MakeFake<FakeBitmap>);
        TestClasses().AddCls(kSliderClass, &MakeFake<FakeSlider>);
        TestClasses().AddCls(kScrollbarClass, &MakeFake<FakeScrollbar>);
        TestClasses().AddCls(kTextEditClass, &MakeFake<FakeTextEdit>);
        TestClasses().AddCls(kListBoxClass, &MakeFake<FakeListBox>);
        TestClasses().AddCls(kComboClass, &MakeFake<FakeCombo>);
        TestClasses().AddCls(kLineInputClass, &MakeFake<FakeLineInput>);
        TestClasses().AddCls(kOptGrpClass, &MakeFake<FakeOptGrp>);
        TestClasses().AddCls(kSpinnerClass, &MakeFake<FakeSpinner>);
        TestClasses().AddCls(kOutlineClass, &MakeFake<FakeOutline>);
        TestClasses().AddCls(kTextTickerClass, &MakeFake<FakeTextTicker>);
        TestClasses().AddCls(kGenClass, &MakeFake<FakeGen>);
        TestClasses().AddCls(kFoldersClass, &MakeFake<FakeFolders>);
        TestClasses().AddCls(kFileBrowserClass, &MakeFake<FakeFileBrowser>);
        TestClasses().AddCls(kTreeViewClass, &MakeFake<FakeTreeView>);
        TestClasses().AddCls(kGridClass, &MakeFake<FakeGrid>);
        JoinFakeControls();
    }

    // One window of class `word` read from the tag's words; null when none was made.
    template <class T> T* Build(const char* classWord, const std::string& words) {
        last = Run(std::string("<LEGACY clsid=") + classWord + " " + words + ">");
        cIKWWin* w = last.get() != nullptr ? last->GetByIndexAsIKWWin(0) : nullptr;
        return dynamic_cast<T*>(w);
    }

    std::string Write(cIKWWin* window) {
        cJNString text;
        EXPECT_TRUE(nKWScriptWriter::UnscriptIKWWin(window, text));
        return text.str();
    }

    // The window of `script` written; that text read and written again must give the same text.
    std::string RoundTrip(const std::string& script) {
        auto first = Run(script);
        if (first.get() == nullptr || first->GetByIndexAsIKWWin(0) == nullptr)
            return "no window";
        const std::string written = Write(first->GetByIndexAsIKWWin(0));
        auto second = Run(written);
        if (second.get() == nullptr || second->GetByIndexAsIKWWin(0) == nullptr)
            return "the written text made no window: " + written;
        const std::string again = Write(second->GetByIndexAsIKWWin(0));
        EXPECT_EQ(again, written);
        return written;
    }

    // A window tag's words and the calls, in order, that reading them makes on the control.
    struct Case {
        std::string words;
        Calls calls;
    };
    // Each case read into a window of class `classWord` of its own.
    template <class T> void Check(const char* classWord, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            T* control = Build<T>(classWord, c.words);
            ASSERT_NE(control, nullptr) << c.words;
            EXPECT_EQ(control->calls, c.calls) << classWord << " " << c.words;
        }
    }

    FakeCtrlMgr* controls = nullptr;
    cJNAutoRefCount<cKWBuffer> image;
    cJNAutoRefCount<cIKWScriptableControlSet> last;
};

} // namespace uiscripttest
