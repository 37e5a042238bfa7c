// Every standard control read from a window tag that sets nearly all of its words, with odd values
// (negative and huge numbers, bytes that are not UTF-8, names for fonts, images), written back: the
// written text reads into a control that writes the same text again, and the settings the tag gave
// are among what is written. So do words repeated or mistyped, classes and interfaces that do not
// match, and controls a program made in code; a script cut short anywhere leaves no window behind.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "controls_world.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "scripted_windows.h"
#include "ui/fakes/fixed_font.h"
#include "ui/script/legacy/script_classes.h"

namespace {

using namespace ctltest;

// Serves one image for every key a script names but those of group 9, which are missing.
class AnyImageFactory : public cIKWUIScriptServiceResourceFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    cIKWBuffer* KWUIScriptLoadBuffer(const cKWPersistResourceKey& key) override {
        if (image.get() == nullptr || key.mGroup == 9)
            return nullptr;
        image->AddRef();
        return image.get();
    }
    cIKWString* KWUIScriptLoadString(const cKWPersistResourceKey&) override { return nullptr; }
    bool KWUIScriptLoadString(const cKWPersistResourceKey&, cIKWString&) override { return false; }
    cJNAutoRefCount<cKWBuffer> image;
};

class ControlScriptSettings : public ControlsWorld {
protected:
    ControlScriptSettings() {
        factory.image = new cKWBuffer;
        EXPECT_TRUE(factory.image->Init(16, 8, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
        scripts.service->SetResourceFactory(&factory);
        font = new uitest::FixedFont(8, 16, 12);
        for (uint32 id : {0x68963c4cu, 0xc8963c5cu, 3u, 9u})
            controls->SetSystemFont(id, font);
    }

    // What a script's first window draws, alone on the screen, and the text written of it; the
    // run's windows go once it is drawn.
    struct Look {
        std::string written;
        std::vector<uint32> pixels;
        std::vector<std::string> texts; // each text the font drew, with its place and colours
    };
    Look LookOf(const std::string& script) {
        Look look;
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(script.c_str()));
        if (set == nullptr)
            return look;
        if (cIKWWin* window = set->GetByIndexAsIKWWin(0)) {
            cJNString text;
            if (nKWScriptWriter::UnscriptIKWWin(window, text))
                look.written = text.str();
            font->drawn.clear();
            screen.Clear(0xff000000u);
            window->ShowWindow();
            manager->Plot();
            for (int32 y = 0; y < 160; ++y)
                for (int32 x = 0; x < 220; ++x)
                    look.pixels.push_back(screen.Pixel(x, y));
            for (const auto& d : font->drawn)
                look.texts.push_back(d.text + " at " + std::to_string(d.x) + "," + std::to_string(d.y) +
                                     " in " + std::to_string(d.colour) + " on " +
                                     std::to_string(d.background));
        }
        set->Release();
        return look;
    }

    AnyImageFactory factory;
    cJNAutoRefCount<uitest::FixedFont> font;
    ScriptedWindows scripts{fw};
};

TEST_F(ControlScriptSettings, FullySetControlsWriteWhatTheyWereGivenAndReadBackTheSame) {
    struct Case {
        const char* script;
        std::vector<const char*> parts; // settings the written text must hold
    };
    const Case cases[] = {
        {"<LEGACY clsid=KWWinFlatRect id=0xffffffff area=(-5,-6,7,8) fillcolor=(255,0,128) "
         "caption=\"\xff\xfe caf\xc3\xa9\" colorleft=(1,1,1) colorright=(2,2,2) style=left style=bottom "
         "style=raised style=nofill>",
         {"id=0xffffffff ", "area=(-5,-6,7,8) ", "fillcolor=(255,0,128) ", "caption=\"\xff\xfe caf\xc3\xa9\" ",
          "colorleft=(1,1,1) ", "colorright=(2,2,2) ", "style=left ", "style=bottom ", "style=raised ",
          "style=nofill "}},
        {"<LEGACY clsid=KWWinText caption=\"T\" font=3 align=rightbottom wrapped=yes notify=yes "
         "forecolor=(1,2,3) bkgcolor=(4,5,6) gutters=(-3,20) textoffsets=(7,-8)>",
         {"font=0x00000003 ", "align=rightbottom ", "notify=yes ", "wrapped=yes ", "forecolor=(1,2,3) ",
          "bkgcolor=(4,5,6) ", "gutters=(-3,20) ", "textoffsets=(7,-8) "}},
        {"<LEGACY clsid=KWWinTextEdit editable=no wrapped=no singleline=yes notifyonreturn=yes "
         "passwordmode=yes enableclipboard=no font=3 initvalue=\"a\tb\" colorfontnormal=(1,2,3) "
         "colorfonthilitedbkg=(6,6,6) caretcolor=(7,7,7) highlightcolor=(8,8,8) maxtext=99 gutters=(3,4) "
         "overwrite=yes maxundo=5 hscrollimage={00000001,00000002}>",
         {"editable=no ", "singleline=yes ", "notifyonreturn=yes ", "enableclipboard=no ", "passwordmode=yes ",
          "font=0x00000003 ", "initvalue=\"a\tb\" ", "colorfontnormal=(1,2,3) ", "maxtext=99 ", "gutters=(3,4) ",
          "overwrite=yes ", "maxundo=5 "}},
        {"<LEGACY clsid=KWWinListBox vscrollbar=yes hscrollbar=no font=3 colorfontnormal=(1,2,3) "
         "colorfonthilited=(3,3,3) highlightcolor=(4,4,4) sunken=yes sort=no drop=yes "
         "scrollbargutters=(2,3) gutters=(4,5) listelement=\"\" listelement=\"\xc3\x28\" listelement=\"z\" "
         "initselection=2>",
         {"font=3 ", "colorfontnormal=(1,2,3) ", "highlightcolor=(4,4,4) ", "drop=yes ",
          "listelement=\"\xc3\x28\" ", "listelement=\"z\" "}},
        {"<LEGACY clsid=KWWinLineInput font=3 colorfontnormal=(1,2,3) colorLT=(4,4,4) colorRBinside=(5,5,5) "
         "fillcolorhighlite=(6,6,6) gutters=(1,2,3,4) filled=yes editable=no style=outline3dEx "
         "fillalphahilite=200 charlimit=12 initvalue=\"hello\">",
         {"font=3 ", "colorfontnormal=(1,2,3) ", "fillcolorhighlite=(6,6,6) ", "gutters=(1,2,3,4) ",
          "filled=yes ", "editable=no ", "style=outline3dEx ", "fillalphahilite=200 ", "charlimit=12 "}},
        {"<LEGACY clsid=KWWinCombo font=3 colorfontnormal=(1,2,3) highlightcolor=(2,2,2) editable=no "
         "outlinecolor=(3,3,3) combodownarrowimage={00000001,00000002} combodownarrowrect=(0,0,8,8) "
         "combodowncolor=(4,4,4) buttongutter=2 gutters=(1,1) listelement=\"a\" listelement=\"b\" "
         "initselection=1>",
         {"font=3 ", "editable=no ", "combodownarrowimage={00000001,00000002} ", "initselection=1 ",
          "listelement=\"a\" ", "listelement=\"b\" "}},
        {"<LEGACY clsid=KWWinBtn caption=\"Go\" image={00000001,00000002} font=3 colorfontnormal=(1,2,3) "
         "colorfontdisabledbkg=(5,5,5) toggle=on triggerondown=on showcaption=no autosize=yes "
         "wrapcaption=yes shiftcaption=yes tips=yes tipsdelay=no tipstimeout=no style=radiocheck "
         "gutters=(1,2,3,4) tiptext=\"a < b > c = d\" tipres={00000001,00000000} tipoffsets=(-9,9) "
         "tipflag=0xffffffff align=right btnclicksnd={00000003,00000004} btnupsnd={00000000,00000005}>",
         {"image={00000001,00000002} ", "font=0x00000003 ", "toggle=on ", "triggerondown=on ", "showcaption=no ",
          "autosize=yes ", "tipsdelay=no ", "tipstimeout=no ", "style=radiocheck ", "gutters=(1,2,3,4) ",
          "tiptext=\"a < b > c = d\" ", "tipres={00000001,00000000} ", "tipoffsets=(-9,9) ",
          "tipflag=0xffffffff ", "align=right ", "btnclicksnd={00000003,00000004} ",
          "btnupsnd={00000000,00000005} "}},
        {"<LEGACY clsid=KWWinBMP image={00000001,00000002} imagerect=(2,1,16,8) notify=no transparentbkg=yes "
         "alpha=1>",
         {"image={00000001,00000002} ", "imagerect=(2,1,16,8) ", "transparentbkg=yes ", "alpha=1 "}},
        {"<LEGACY clsid=KWWinScrollbar minmaxvalue=(-2147483647,2147483647) direction=horizontal pagesize=0 "
         "linesize=-1 linepagecount=(1,1) image={00000001,00000002} initvalue=-7>",
         {"direction=horizontal ", "image={00000001,00000002} "}},
        {"<LEGACY clsid=KWWinSlider minmaxvalue=(5,5) direction=horizontal image={00000001,00000002} "
         "initvalue=5>",
         {"minmaxvalue=(5,5) ", "direction=horizontal ", "image={00000001,00000002} ", "initvalue=5 "}},
        {"<LEGACY clsid=KWWinOptGrp maincaption=yes itemcaption=no drawfill=yes outline=yes gutters=(3,4) "
         "labelfont=3 buttonfont=9 captiontextresid={00000001,00000002} backimage={00000001,00000002} "
         "labelfontcolornormal=(1,2,3) buttonfontcolorhilited=(4,5,6) "
         "outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4) autofilltype=automatic autofillsize=20 "
         "option=\"7:Seven:0:{00000001,00000002}:(0,0,8,8)\" option=\"8:Eight:0::\" initselection=8>",
         {"maincaption=yes ", "itemcaption=no ", "labelfont=3 ", "buttonfont=9 ",
          "captiontextresid={00000001,00000002} ", "outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4) ",
          "option=\"7:Seven:0:{00000001,00000002}:(0,0,8,8)\" ", "option=\"8:Eight:0::\" "}},
        {"<LEGACY clsid=KWWinSpinner image={00000001,00000002} font=3 outline=no fill=yes autonumber=yes "
         "autonumbercomma=yes initvalue=-40 minmax=(-50,50) stepsize=5 coloroutlinel=(1,1,1) "
         "coloroutlineb=(4,4,4) digits=right align=center colorfonthilited=(5,5,5) gutters=(2,2)>",
         {"font=3 ", "autonumber=yes ", "autonumbercomma=yes ", "minmax=(-50,50) ", "stepsize=5 ",
          "coloroutlinel=(1,1,1) ", "coloroutlineb=(4,4,4) ", "digits=right ", "align=center "}},
        {"<LEGACY clsid=KWWinOutline colordark=(9,9,9) colorlight=(8,8,8) style=sunken style=fill "
         "node=(0,0) node=(10,0) node=(10,10) node=(-10,10)>",
         {"colordark=(9,9,9) ", "colorlight=(8,8,8) ", "style=sunken ", "style=fill "}},
        {"<LEGACY clsid=KWWinTextTicker font=3 speed=-2 frequency=0>", {"font=3 "}},
        {"<LEGACY clsid=KWWinGen image={00000001,00000002} blttype=tiled userdata=0xffffffff moveable=yes "
         "sizeable=yes defaultkeys=yes closevisible=yes gobackvisible=yes minmaxvisible=yes closedisabled=yes "
         "titlebar=no fill=no outline=no paint=no sidebar=yes gutters=(4,40)>",
         {"image={00000001,00000002} ", "blttype=tiled ", "sizeable=yes ", "defaultkeys=yes ",
          "closedisabled=yes ", "titlebar=no ", "fill=no ", "outline=no ", "paint=no ", "sidebar=yes ",
          "gutters=(4,40) "}},
        {"<LEGACY clsid=KWWinFolders font=3 image={00000001,00000002} listelement=\"One\" "
         "listelement=\"\xe2\x82\">",
         {"font=3 ", "image={00000001,00000002} ", "listelement=\"One\" ", "listelement=\"\xe2\x82\" "}},
        {"<LEGACY clsid=KWWinFileBrowser defaultpath=\"/a b/\" defaultselectiontype=dir "
         "defaultselectionname=\"n\" defaultselectionextension=\"e\" filesortprimary=bynamedescending "
         "filesortsecondary=byextensionascending directorysort=bottomdescending column1data=empty "
         "column2data=name column3data=icon filenamefont=3 filenameforegroundcolor=(1,2,3) "
         "filenamealignment=center drivenamefont=9 iconcolumnwidth=0 rowheight=-1 linegridenabled=yes "
         "columngridenabled=yes columngridcolor=(7,7,7) highlightcolorbackground=(8,8,8) backdirtext=\"..\" "
         "drivelistsize=0 backgroundtransparent=yes outline=yes backgroundimage={00000001,00000002} "
         "filter=\"*:1:{00000001,00000002}\">",
         // The browser's own set-up after pass 1 puts back its columns, grids and transparency.
        {"defaultselectiontype=dir ", "filesortprimary=bynamedescending ",
          "filesortsecondary=byextensionascending ", "directorysort=bottomdescending ",
          "filenamefont=3 ", "filenameforegroundcolor=(1,2,3) ", "filenamealignment=center ",
          "drivenamefont=9 ", "backdirtext=\"..\" ", "filter=\"*:1:{00000001,00000002}\" "}},
        {"<LEGACY clsid=KWWinTreeView displayroot=yes displaynodeicons=yes displaytreelines=no multiselect=yes "
         "icongutter=2 rowheight=18 minmaxboxsize=9 backgroundcolor=(1,1,1) highlightcolor=(2,2,2) "
         "image=\"leaf:{00000001,00000002}:(0,0,8,8)\" roottext=\"R\" rooticon=leaf rooticonselected=leaf "
         "rootcolorforeground=(3,3,3) rootfont=3 rootexpanded=no rootselected=yes "
         "node=\"n1:One:Root:last:leaf:leaf:Default:Default:(1,2,3):(4,5,6):(7,8,9):(1,1,1):main9:no:no\" "
         "node=\"n2:Two:n1:first:\">",
         {"displayroot=yes ", "multiselect=yes ", "icongutter=2 ", "rowheight=18 ",
          "image=\"leaf:{00000001,00000002}:(0,0,8,8)\" ", "roottext=\"R\" ", "rooticon=\"leaf\" ",
          "rooticonselected=\"leaf\" ", "rootcolorforeground=(3,3,3) ",
          "node=\"n1:One:Root:last:leaf:leaf:Default:Default:(1,2,3):(4,5,6):(7,8,9):(1,1,1):main9:no:no\" ",
          "node=\"n2:Two:n1:first:"}},
    };
    for (const Case& c : cases) {
        cIKWWin* first = scripts.Run(c.script);
        ASSERT_NE(first, nullptr) << c.script;
        const std::string written = scripts.Write(first);
        for (const char* part : c.parts)
            EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
        cIKWWin* second = scripts.Run(written);
        ASSERT_NE(second, nullptr) << written;
        EXPECT_EQ(scripts.Write(second), written);
    }
}

// Every standard control with its look set away from the defaults: the text written of it reads back
// into a control that draws the same picture with the same texts in the same places and colours, and
// writes the same text again.
TEST_F(ControlScriptSettings, FullySetControlsReadBackDrawTheSame) {
    screen.keepsPicture = false;
    const char* cases[] = {
        "clsid=KWWinFlatRect fillcolor=(255,0,128) colorleft=(1,1,1) colortop=(9,9,9) colorright=(2,2,2) "
        "colorbottom=(3,3,3) style=left style=bottom style=sunken",
        "clsid=KWWinText caption=\"Two\nlines\" font=3 align=rightbottom wrapped=yes opaque=yes "
        "forecolor=(1,2,3) "
        "bkgcolor=(4,5,6) gutters=(-3,20) textoffsets=(7,-8) fillcolor=(9,9,9)",
        "clsid=KWWinText caption=\"T\" align=centertop opaque=no",
        "clsid=KWWinTextEdit font=3 initvalue=\"a\tb\nsecond line\" colorfontnormal=(1,2,3) "
        "colorfontnormalbkg=(4,4,4) "
        "colorfonthilitedbkg=(6,6,6) caretcolor=(7,7,7) highlightcolor=(8,8,8) gutters=(3,4) outline=yes "
        "outlinecolor=(9,8,7) vscrollbar=yes",
        "clsid=KWWinTextEdit initvalue=\"plain\" passwordmode=yes",
        "clsid=KWWinListBox vscrollbar=yes hscrollbar=yes font=3 colorfontnormal=(1,2,3) "
        "colorfonthilited=(3,3,3) "
        "highlightcolor=(4,4,4) sunken=yes scrollbargutters=(2,3) gutters=(4,5) listelement=\"a\" "
        "listelement=\"b\" listelement=\"c\" listelement=\"d\" listelement=\"e\" listelement=\"f\" "
        "listelement=\"g\" listelement=\"h\" listelement=\"i\" listelement=\"j\" listelement=\"k\" "
        "listelement=\"l\" initselection=9 setlineontop=3",
        "clsid=KWWinListBox outline=yes outlinecolor=(1,2,3)(4,5,6) listelement=\"z\" listelement=\"a\" "
        "sort=yes",
        "clsid=KWWinLineInput font=3 colorfontnormal=(1,2,3) colorLT=(4,4,4) colorRB=(5,5,5) "
        "colorLTinside=(6,6,6) "
        "colorRBinside=(7,7,7) fillcolorhighlite=(6,6,6) gutters=(1,2,3,4) filled=yes style=outline3dEx "
        "fillalphahilite=200 charlimit=12 initvalue=\"hello\" selection=(1,3)",
        "clsid=KWWinCombo font=3 colorfontnormal=(1,2,3) highlightcolor=(2,2,2) editable=no "
        "outlinecolor=(3,3,3) "
        "combodownarrowimage={00000001,00000002} combodownarrowrect=(0,0,8,8) combodowncolor=(4,4,4) "
        "buttongutter=2 gutters=(1,1) listelement=\"a\" listelement=\"b\" initselection=1",
        "clsid=KWWinBtn caption=\"Go\" image={00000001,00000002} font=3 colorfontnormal=(1,2,3) toggle=on "
        "showcaption=yes wrapcaption=yes shiftcaption=yes style=toggle gutters=(1,2,3,4) align=right",
        "clsid=KWWinBtn caption=\"Check\" style=checkbox image={00000001,00000002} fill=no align=left",
        "clsid=KWWinBtn caption=\"Plain\" image={00000001,00000002}",
        "clsid=KWWinBMP image={00000001,00000002} imagerect=(2,1,16,8) transparentbkg=yes alpha=128",
        "clsid=KWWinBMP image={00000001,00000002} edgeimage=yes",
        "clsid=KWWinScrollbar minmaxvalue=(-20,70) direction=horizontal pagesize=9 linesize=3 initvalue=30",
        "clsid=KWWinScrollbar minmaxvalue=(0,10) image={00000001,00000002} initvalue=10",
        "clsid=KWWinSlider minmaxvalue=(5,50) direction=vertical image={00000001,00000002} initvalue=20",
        "clsid=KWWinOptGrp caption=\"Pick\" maincaption=yes itemcaption=no drawfill=yes outline=yes "
        "gutters=(3,4) "
        "labelfont=3 buttonfont=9 backimage={00000001,00000002} labelfontcolornormal=(1,2,3) "
        "buttonfontcolornormal=(4,5,6) outlinecolor=(1,1,1)(2,2,2)(3,3,3)(4,4,4) autofilltype=manual "
        "option=\"7:Seven:0:{00000001,00000002}:(0,0,8,8)\" option=\"8:Eight:0::\" "
        "optionmoveto=\"8:(60,30)\" "
        "optionsetsize=\"8:(50,12)\" initselection=8",
        "clsid=KWWinSpinner image={00000001,00000002} font=3 outline=yes fill=yes autonumber=yes "
        "autonumbercomma=yes "
        "initvalue=-4000 minmax=(-50000,50000) stepsize=5 coloroutlinel=(1,1,1) coloroutlinet=(2,2,2) "
        "coloroutliner=(3,3,3) coloroutlineb=(4,4,4) digits=right align=center colorfontnormal=(5,5,5) "
        "gutters=(2,2)",
        "clsid=KWWinOutline colordark=(9,9,9) colorlight=(8,8,8) style=sunken style=fill node=(0,0) "
        "node=(90,10) "
        "node=(40,80) fillcolor=(1,2,3)",
        "clsid=KWWinTextTicker font=3 speed=4 frequency=1 fillcolor=(7,7,7)",
        "clsid=KWWinGen caption=\"Frame\" image={00000001,00000002} blttype=edge closevisible=yes "
        "minmaxvisible=yes "
        "sidebar=yes gutters=(4,30) divider=(5,40) bluebar=(6,10,50,90,60)",
        "clsid=KWWinGen titlebar=no fill=no outline=no",
        "clsid=KWWinFileBrowser filesortprimary=bynamedescending filenamefont=3 "
        "filenameforegroundcolor=(1,2,3) "
        "filenamealignment=center drivenamefont=9 drivenameforegroundcolor=(4,5,6) rowheight=14 "
        "highlightcolorbackground=(8,8,8) backdirtext=\"Up\" backgroundcolor=(9,9,9) outline=no",
        "clsid=KWWinTreeView displayroot=yes displaynodeicons=yes displaytreelines=yes multiselect=yes "
        "icongutter=2 "
        "rowheight=18 minmaxboxsize=9 backgroundcolor=(1,1,1) highlightcolor=(2,2,2) "
        "image=\"leaf:{00000001,00000002}:(0,0,8,8)\" roottext=\"R\" rooticon=leaf "
        "rootcolorforeground=(3,3,3) "
        "rootfont=3 rootexpanded=yes "
        "node=\"n1:One:Root:last:leaf:leaf:Default:Default:(1,2,3):(4,5,6):(7,8,9):(1,1,1):main9:yes:yes\" "
        "node=\"n2:Two:n1:first:\" node=\"n3:Three:Root:first:\"",
        "clsid=KWWinFolders font=3 image={00000001,00000002} listelement=\"One\" listelement=\"Two\"",
        "clsid=KWWinGrid font=3 fontcolor=(1,2,3) gutters=(1,2,3,4) olinecolor=(4,5,6) dcolwidth=30 "
        "drowheight=12 "
        "colhdrsz=10 rowhdrsz=20 fcolheading=yes frowheading=yes fcolgrid=yes frowgrid=yes "
        "wingridcell=\"0,0,00040000,A\" wingridcell=\"1,1,00040000,B\" wingridcol=\"1,40,0\"",
    };
    for (const char* words : cases) {
        const std::string script = std::string("<LEGACY ") + words + " area=(4,4,200,150)>";
        SCOPED_TRACE(script);
        const Look first = LookOf(script);
        ASSERT_FALSE(first.written.empty());
        const Look second = LookOf(first.written);
        EXPECT_EQ(second.written, first.written);
        EXPECT_EQ(second.texts, first.texts);
        size_t differ = 0;
        while (differ < first.pixels.size() && first.pixels[differ] == second.pixels[differ])
            ++differ;
        EXPECT_EQ(differ, first.pixels.size())
            << "first pixel that differs at " << differ % 220 << "," << differ / 220;
    }
}

// Fonts named rather than numbered, the default font, images that are missing, and texts at the
// edges of what a script holds.
TEST_F(ControlScriptSettings, OddFontsImagesAndTextsReadBackTheSame) {
    const std::string longCaption(70000, 'w');
    const std::string cases[] = {
        "<LEGACY clsid=KWWinText font=\"main9\" caption=\"line one\nline\ttwo\">",
        "<LEGACY clsid=KWWinText font=0x68963c4c caption=\"" + longCaption + "\">",
        "<LEGACY clsid=KWWinText font=0 id=0 caption=\"\x01\x7f\x80\xff\">",
        "<LEGACY clsid=KWWinListBox font=\"No Such Face\" listelement=\"a\">",
        "<LEGACY clsid=KWWinBtn image={00000009,00000009} caption=\"missing\">",
        "<LEGACY clsid=KWWinBMP image={00000009,00000001} imagerect=(0,0,4,4) alpha=255>",
        "<LEGACY clsid=KWWinSlider image={00000009,00000002}>",
        "<LEGACY clsid=KWWinGen image={00000009,00000002} blttype=normal>",
        "<LEGACY clsid=KWWinOptGrp option=\"5:Five:0:{00000009,00000002}:(0,0,16,8)\" labelfont=\"x y\">",
        "<LEGACY clsid=KWWinSpinner font=\"spin\" image={00000009,00000002}>",
        "<LEGACY clsid=KWWinTextTicker font=\"tick\">",
        "<LEGACY clsid=KWWinFolders font=\"f\" image={00000009,00000002} listelement=\"x\">",
        ("<LEGACY clsid=KWWinTreeView rootfont=\"r\" image=\"gone:{00000009,00000002}:(0,0,8,8)\" "
         "node=\"a:A:Root:last:gone\">"),
        "<LEGACY clsid=KWWinCombo font=\"c\" combodownarrowimage={00000009,00000002} listelement=\"x\">",
    };
    for (const std::string& script : cases) {
        cIKWWin* first = scripts.Run(script);
        ASSERT_NE(first, nullptr) << script.substr(0, 200);
        const std::string written = scripts.Write(first);
        cIKWWin* second = scripts.Run(written);
        ASSERT_NE(second, nullptr) << written.substr(0, 400);
        const std::string again = scripts.Write(second);
        size_t at = 0;
        while (at < again.size() && at < written.size() && again[at] == written[at])
            ++at;
        EXPECT_EQ(again.size(), written.size()) << script.substr(0, 200);
        EXPECT_EQ(at, written.size()) << script.substr(0, 200) << "\nfirst written: "
                                      << written.substr(at > 40 ? at - 40 : 0, 200)
                                      << "\nwritten again: " << again.substr(at > 40 ? at - 40 : 0, 200);
    }
}

} // namespace

namespace {

// Words repeated, missing their values or given values of the wrong type or at the ends of the
// range: the control takes what it can and what it writes of itself reads back the same.
TEST_F(ControlScriptSettings, RepeatedMissingAndMistypedValuesReadBackTheSame) {
    const char* cases[] = {
        "<LEGACY clsid=KWWinText id=1 id=2 caption=\"a\" caption=\"b\" area=(1,1,2,2) area=(3,3,4,4)>",
        "<LEGACY clsid=KWWinText id=\"7\" area=5 fillcolor=(300,-1,99999999999) caption=5 align=\"center\">",
        "<LEGACY clsid=KWWinBtn style style=toggle style=label toggle gutters=(1,2) tipflag=\"x\">",
        "<LEGACY clsid=KWWinSlider minmaxvalue=(2147483647,-2147483648) initvalue=-2147483648 direction>",
        "<LEGACY clsid=KWWinScrollbar minmaxvalue=(0) linepagecount=(4294967295,0) initvalue=99>",
        "<LEGACY clsid=KWWinSpinner minmax=(10,-10) initvalue=99 stepsize=0 digits=sideways>",
        "<LEGACY clsid=KWWinListBox initselection=99 listelement listelement=5 listelement=\"a\">",
        "<LEGACY clsid=KWWinCombo initselection=-1 listelement=\"a\" listelement=\"a\">",
        ("<LEGACY clsid=KWWinOptGrp option=\"1:One:0::\" option=\"1:Again:0::\" optionmoveto=\"9:(1,1)\" "
         "optionsetsize=\"1:(-5,-5)\" initselection=1>"),
        "<LEGACY clsid=KWWinLineInput charlimit=0 initvalue=\"too long for the limit\" selection=(9,2)>",
        "<LEGACY clsid=KWWinTextEdit maxtext=3 initvalue=\"abcdef\" insertindex=99 maxundo=-1>",
        "<LEGACY clsid=KWWinBMP image=\"{00000001,00000002}\" imagerect=(8,8,0,0) alpha=-5>",
        "<LEGACY clsid=KWWinTreeView node=\"a:A:nowhere:last:\" node=\"a:Twice:Root:first:\" node=\"::::\">",
        "<LEGACY clsid=KWWinFileBrowser filter=\"\" filter=\":::\" defaultselectiontype=7>",
        "<LEGACY clsid=KWWinGen blttype=5 userdata=-1 gutters=(1)>",
        "<LEGACY clsid=KWWinOutline node=(1) node=(2,2) style=flat style=flat>",
        "<LEGACY clsid=KWWinFlatRect style=sunken style=raised colorleft=(1,2)>",
        // A class and an interface that do not belong together, a class that does not exist.
        "<LEGACY clsid=KWWinText iid=IKWWinBtn caption=\"t\" style=toggle font=3>",
        "<LEGACY clsid=KWWinBtn iid=IKWWinSlider minmaxvalue=(1,2) caption=\"b\">",
        "<LEGACY clsid=0x12345678 iid=IKWWinListBox listelement=\"x\">",
        "<LEGACY clsid=0x12345678 iid=0x87654321 caption=\"nobody\">",
    };
    for (const char* script : cases) {
        cIKWWin* first = scripts.Run(script);
        ASSERT_NE(first, nullptr) << script;
        const std::string written = scripts.Write(first);
        cIKWWin* second = scripts.Run(written);
        ASSERT_NE(second, nullptr) << written;
        EXPECT_EQ(scripts.Write(second), written) << script;
    }
}

// A script with every control kind, nested, cut short at every byte: each piece builds what it
// can or nothing, and letting its set go takes down whatever it made.
TEST_F(ControlScriptSettings, AScriptCutShortAtEveryByteLeavesNoWindowBehind) {
    const std::string script =
        "<LEGACY clsid=KWWinGen id=1 area=(0,0,200,150) image={00000001,00000002} caption=\"Panel\">\n"
        "<children>\n"
        "<LEGACY clsid=KWWinText id=2 area=(2,2,60,14) caption=\"Text\" font=3 align=center>\n"
        "<LEGACY clsid=KWWinBtn id=3 area=(2,20,60,34) style=toggle image={00000001,00000002}>\n"
        "<LEGACY clsid=KWWinListBox id=4 area=(2,40,60,80) listelement=\"a\" listelement=\"b\">\n"
        "<LEGACY clsid=KWWinOptGrp id=5 area=(70,2,140,60) option=\"1:One:0:{00000001,00000002}:(0,0,16,8)\">\n"
        "<children><LEGACY clsid=KWWinSlider id=6 area=(0,0,50,10) minmaxvalue=(0,9) initvalue=4></children>\n"
        "<LEGACY clsid=KWWinTreeView id=7 area=(70,70,140,140) node=\"a:A:Root:last:\">\n"
        "<LEGACY clsid=KWWinLineInput id=8 area=(150,2,198,14) initvalue=\"in\">\n"
        "<LEGACY clsid=KWWinSpinner id=9 area=(150,20,198,34) minmax=(0,5)>\n"
        "</children>\n";
    cIKWWin* main = manager->GetMainWindow();
    const uint32 before = main->GetChildCount();
    for (size_t n = 0; n <= script.size(); ++n) {
        const std::string piece = script.substr(0, n);
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(piece.c_str()));
        if (set != nullptr) {
            manager->Plot();
            set->Release();
        }
        ASSERT_EQ(main->GetChildCount(), before) << n;
        ASSERT_EQ(scripts.service->ParentDepth(), 0u) << n;
    }
}

} // namespace

namespace {

// Controls a program made by class id, without a script: the writer finds each one's class from
// the interfaces it answers, and the text reads back into a control of that class.
TEST_F(ControlScriptSettings, ControlsMadeInCodeAreWrittenAsTheirOwnClass) {
    using namespace nKWScriptClasses;
    const std::pair<uint32, const char*> classes[] = {
        {kFlatRectClass, "KWWinFlatRect"},   {kTextClass, "KWWinText"},
        {kTextEditClass, "KWWinTextEdit"},   {kListBoxClass, "KWWinListBox"},
        {kLineInputClass, "KWWinLineInput"}, {kComboClass, "KWWinCombo"},
        {kButtonClass, "KWWinBtn"},          {kBMPClass, "KWWinBMP"},
        {kScrollbarClass, "KWWinScrollbar"}, {kSliderClass, "KWWinSlider"},
        {kOptGrpClass, "KWWinOptGrp"},       {kSpinnerClass, "KWWinSpinner"},
        {kOutlineClass, "KWWinOutline"},     {kTextTickerClass, "KWWinTextTicker"},
        {kGenClass, "KWWinGen"},             {kFileBrowserClass, "KWWinFileBrowser"},
        {kTreeViewClass, "KWWinTreeView"},   {kFoldersClass, "KWWinFolders"},
        {kGridClass, "KWWinGrid"},
    };
    cIKWWin* main = manager->GetMainWindow();
    for (const auto& [clsid, name] : classes) {
        void* out = nullptr;
        if (!KWCOM()->GetClassObject(clsid, kIKWWinIID, &out) || out == nullptr) {
            ADD_FAILURE() << name << " cannot be made";
            continue;
        }
        cJNAutoRefCount<cIKWWin> window(static_cast<cIKWWin*>(out));
        window->Release();
        window->Init();
        main->ChildAdd(window.get());
        const std::string written = scripts.Write(window.get());
        EXPECT_EQ(written.rfind(std::string("<LEGACY clsid=") + name + " iid=I" + name + " ", 0), 0u)
            << written.substr(0, 120);
        cIKWWin* copy = scripts.Run(written);
        ASSERT_NE(copy, nullptr) << written;
        EXPECT_EQ(scripts.Write(copy), written) << name;
        main->ChildRemove(window.get());
        window->Shutdown();
    }
}

} // namespace

namespace {

// Tags of every class that set words drawn at random from every control's words (so most do not
// belong to the class) with values of every form at the ends of their ranges. A text the writer
// wrote reads into a control that writes the same text again. (The control a tag first made may
// hold what no tag can say: a spinner's value outside a range given without a value, a button's
// image named without a style, a scroll bar's step negative or wider than its range; so the first
// text is only read, and the comparison starts with what the writer wrote of that.)
TEST_F(ControlScriptSettings, RandomWordsAndValuesAtTheirLimitsReadBackTheSame) {
    const char* classes[] = {"KWWinFlatRect",  "KWWinText",       "KWWinTextEdit", "KWWinListBox",
                             "KWWinLineInput", "KWWinCombo",      "KWWinBtn",      "KWWinBMP",
                             "KWWinScrollbar", "KWWinSlider",     "KWWinOptGrp",   "KWWinSpinner",
                             "KWWinOutline",   "KWWinTextTicker", "KWWinGen",      "KWWinFileBrowser",
                             "KWWinTreeView",  "KWWinFolders",    "KWWinGrid",     "KWWinCustom"};
    // Every word the tags above use, of every control.
    std::vector<std::string> words;
    std::istringstream all(
        "align alpha area autofillsize autofilltype autonumber autonumbercomma autosize backdirtext "
        "backgroundcolor backgroundimage backgroundtransparent backimage bkgcolor blttype btnclicksnd "
        "btnupsnd buttonfont buttonfontcolorhilited buttongutter captiontextresid caretcolor charlimit "
        "closedisabled closevisible colordark colorfontdisabledbkg colorfonthilited colorfonthilitedbkg "
        "colorfontnormal colorleft colorlight coloroutlineb coloroutlinel colorright columngridcolor "
        "columngridenabled combodownarrowimage combodownarrowrect combodowncolor data defaultkeys "
        "defaultpath defaultselectionextension defaultselectionname defaultselectiontype digits direction "
        "directorysort displaynodeicons displayroot displaytreelines drawfill drivelistsize drivenamefont "
        "drop editable enableclipboard filenamealignment filenamefont filenameforegroundcolor "
        "filesortprimary filesortsecondary fill fillalphahilite fillcolor fillcolorhighlite filled filter "
        "font forecolor frequency gobackvisible gutters highlightcolor highlightcolorbackground "
        "hscrollbar hscrollimage iconcolumnwidth icongutter id image imagerect initselection initvalue "
        "inside labelfont labelfontcolornormal linegridenabled linepagecount linesize listelement maxtext "
        "maxundo minmax minmaxboxsize minmaxvalue minmaxvisible moveable multiselect node notify "
        "notifyonreturn option outline outlinecolor overwrite pagesize paint passwordmode "
        "rootcolorforeground rootexpanded rootfont rooticon rooticonselected rootselected roottext "
        "rowheight scrollbargutters sidebar singleline sizeable sort speed stepsize style sunken "
        "textoffsets tipflag tipoffsets tipres tips tipsdelay tipstimeout tiptext titlebar toggle "
        "transparentbkg triggerondown userdata vscrollbar wrapped");
    for (std::string w; all >> w;)
        words.push_back(w);
    const char* values[] = {"",
                            "=0",
                            "=-1",
                            "=4294967295",
                            "=4294967296",
                            "=-2147483649",
                            "=0x",
                            "=0xffffffffff",
                            "=(1)",
                            "=(1,2)",
                            "=(-2147483648,2147483647)",
                            "=(1,2,3)",
                            "=(0,0,0,0)",
                            "=(-2147483648,-2147483648,2147483647,2147483647)",
                            "=(255,255,255)",
                            "=(256,-1,0)(1,2,3)",
                            "=(1,1,1)(2,2,2)(3,3,3)(4,4,4)",
                            "=\"\"",
                            "=\"a:b:c:d:e\"",
                            "=\"0:(2147483647,-2147483648)\"",
                            "=\"4294967295:x:1:{ffffffff,ffffffff}:(0,0,1,1)\"",
                            "={00000001,00000002}",
                            "={ffffffff}",
                            "=yes",
                            "=no",
                            "=left",
                            "=sideways",
                            "=\"\xff\""};
    std::mt19937 random(1221);
    for (int round = 0; round < 1500; ++round) {
        std::string script = std::string("<LEGACY clsid=") + classes[random() % std::size(classes)];
        for (uint32 n = random() % 40; n > 0; --n)
            script +=
                std::string(" ") + words[random() % words.size()] + values[random() % std::size(values)];
        script += ">";
        cIKWWin* first = scripts.Run(script);
        ASSERT_NE(first, nullptr) << script;
        const std::string once = scripts.Write(first);
        cIKWWin* second = scripts.Run(once);
        ASSERT_NE(second, nullptr) << once;
        const std::string twice = scripts.Write(second);
        cIKWWin* third = scripts.Run(twice);
        ASSERT_NE(third, nullptr) << twice;
        EXPECT_EQ(scripts.Write(third), twice) << script;
    }
}

} // namespace

namespace {

// Words a script defines over the language's own (tags, keys, value words, its own definitions),
// structure tags out of place, and tags far longer than any window needs: each run builds what it
// can and leaves nothing behind once its set goes.
TEST_F(ControlScriptSettings, DefinitionsOverTheLanguagesOwnWordsAndStructureOutOfPlace) {
    std::string manyKeys = "<LEGACY clsid=KWWinListBox";
    for (int i = 0; i < 20000; ++i)
        manyKeys += " listelement=\"" + std::to_string(i) + "\" id=" + std::to_string(i);
    manyKeys += ">";
    const std::string longCaption = "<LEGACY clsid=KWWinText caption=\"" + std::string(1 << 20, 'W') + "\">";
    std::string closes;
    for (int i = 0; i < 5000; ++i)
        closes += "</children><children>";
    // A word defined as the value it already stands for keeps it; a definition of another word's
    // value outlives that word; a definition inside a window's children holds to the run's end.
    {
        cIKWWin* w =
            scripts.Run("<define name=foo val=5><define name=foo val=foo><LEGACY clsid=KWWinText id=foo>");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetID(), 5u);
        w = scripts.Run("<define name=foo val=\"a\"><define name=bar val=foo><define name=foo>"
                        "<LEGACY clsid=KWWinText caption=bar id=foo>");
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->GetCaption()->Data(), "a");
        EXPECT_EQ(w->GetID(), 0u);
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(
            cJNString("<LEGACY clsid=KWWinGen><children><define name=z val=7><LEGACY clsid=KWWinText id=z>"
                      "</children><LEGACY clsid=KWWinText id=z>"));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetSize(), 3u);
        EXPECT_EQ(set->GetByIndexAsIKWWin(1)->GetID(), 7u);
        EXPECT_EQ(set->GetByIndexAsIKWWin(2)->GetID(), 7u);
        set->Release();
    }
    const std::string scripts_[] = {
        "<define name=LEGACY val=\"x\"><LEGACY clsid=KWWinText id=1><define name=LEGACY val=0xfa450242>"
        "<LEGACY clsid=KWWinText id=2>",
        "<define name=clsid val=\"KWWinBtn\"><LEGACY clsid=KWWinText id=3>",
        "<define name=KWWinText val=0x22ecfc47><LEGACY clsid=KWWinText id=4 style=toggle>",
        "<define name=children val=2><LEGACY clsid=KWWinGen><children><LEGACY clsid=KWWinText></children>",
        "<define name=define val=4><define name=x val=1><LEGACY clsid=KWWinText id=x>",
        "<define name=name val=5><define name=x val=1 name=y><LEGACY clsid=KWWinText id=x>",
        "<define><define name><define val=1><define name=\"\" val=1><define name=5 val=1>",
        "<children><children></children></children></children><LEGACY clsid=KWWinText id=6>",
        closes + "<LEGACY clsid=KWWinText id=8>",
        manyKeys,
        longCaption,
    };
    cIKWWin* box = scripts.Run(manyKeys);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(scripts.Write(box).find(" listelement=\"19999\" "), std::string::npos);
    cIKWWin* text = scripts.Run(longCaption);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetCaption()->Strlen(), 1u << 20);
    cIKWWin* main = manager->GetMainWindow();
    const uint32 before = main->GetChildCount();
    for (const std::string& script : scripts_) {
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(script.c_str()));
        if (set != nullptr) {
            for (uint32 i = 0; i < set->GetSize(); ++i)
                if (cIKWWin* w = set->GetByIndexAsIKWWin(i)) {
                    const std::string written = scripts.Write(w);
                    EXPECT_EQ(written.rfind("<LEGACY clsid=", 0), 0u) << script.substr(0, 200);
                }
            manager->Plot();
            set->Release();
        }
        ASSERT_EQ(main->GetChildCount(), before) << script.substr(0, 200);
        ASSERT_EQ(scripts.service->ParentDepth(), 0u) << script.substr(0, 200);
    }
}

} // namespace
