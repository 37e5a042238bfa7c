// The vocabularies of the file browser, tree view and grid: tables of window tags and the calls they
// make (the tree's breadth-first attaching, the grid's cells, columns and rows), the records they
// keep, and round trips.
#include <gtest/gtest.h>

#include "ui/script/fakes/vocabulary_world.h"

namespace uiscripttest {
namespace {

class DataControlsVocabularyTest : public VocabularyWorld {
protected:
    // The calls that start with one of the prefixes.
    static Calls Only(const Calls& calls, std::initializer_list<const char*> prefixes) {
        Calls out;
        for (const std::string& c : calls)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
    }
};

TEST_F(DataControlsVocabularyTest, FileBrowserWords) {
    struct Case {
        std::string words;
        Calls calls;
    } cases[] = {
        {"",
         {"SetFileSort(0,2)", "SetFileListLayout(0,5,1)", "SetLineGrid(false,0)", "SetColumnGrid(false,0)",
          "SetHighlightColor(0,0)"}},
        {"filesortsecondary=bynamedescending column1data=name column2data=default column3data=empty "
         "directorysort=bottomdescending",
         {"SetFileSort(0,1)", "SetDirectorySort(3)", "SetFileListLayout(1,5,5)", "SetLineGrid(false,0)",
          "SetColumnGrid(false,0)", "SetHighlightColor(0,0)"}},
        {"defaultpath=\"/data/\" defaultselectiontype=dir defaultselectionname=\"a b\" "
         "filenamealignment=left "
         "drivenamealignment=unused fileextensionfont=3 filenameforegroundcolorhilited=(1,2,3) "
         "linegridcolor=(4,4,4) "
         "backdirtext=\"..\" drivelistsize=3 backgroundtransparent=yes outline=no",
         {"SetDefaultDirectoryLocation(\"/data/\")", "SetDefaultSelection(1,\"a b\",\"\")",
          "SetFileSort(0,2)", "SetFileListLayout(0,5,1)", "SetFieldColors(0,4,0xff010203)",
          "SetFieldAlignment(0,2)", "SetFieldFont(1,font)", "SetFieldAlignment(2,0)",
          "SetLineGrid(false,0xff040404)", "SetColumnGrid(false,0)", "SetHighlightColor(0,0)",
          "SetParentDirectoryText(\"..\")", "SetDriveListSize(3)", "SetBackgroundTransparent(true)",
          "SetOutlineUse(false)"}},
    };
    for (const auto& c : cases) {
        FakeFileBrowser* browser = Build<FakeFileBrowser>("KWWinFileBrowser", c.words);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->calls, c.calls) << c.words;
    }
    FakeFileBrowser* browser = Build<FakeFileBrowser>(
        "KWWinFileBrowser",
        "defaultpath=\"/x/\" filter=\"*.txt:1:{00000001,00000002}\" filter=\"*.png:2\" " // "2" is the rest,
                                                                                         // not the value
                                                                                         // field
        "filter=\"*:x:{00000003,00000004}\" backgroundimage={00000001,00000002}");
    EXPECT_EQ(Only(browser->calls, {"AddFilter", "SetBackgroundImage"}),
              (Calls{"SetBackgroundImage(image)", "AddFilter(\"*.txt\",image,1,0)",
                     "AddFilter(\"*.png\",null,0,0)", "AddFilter(\"*\",null,0,0)"}));
    // The icon of filter i is the window's image i + 1.
    uint32 g = 0, i = 0;
    ASSERT_TRUE(nKWScriptWriter::GetKWWinImage(browser, g, i, 3));
    EXPECT_EQ(g * 16 + i, 0x34u);
}

TEST_F(DataControlsVocabularyTest, TreeNodesAreAttachedBreadthFirstFromTheRoot) {
    FakeTreeView* tree = Build<FakeTreeView>(
        "KWWinTreeView",
        "node=\"grand:Grand:child:sorted:\" node=\"child:Child:parent:last:\" "
        "node=\"parent:Parent:Root:first:\" "
        "node=\"second:Second:Root:first:Default:Default:Default:Default:(1,2,3):::(4,5,6):main9:yes:yes\" "
        "node=\"loop:Loop:loop:last:\" node=\"orphan:Orphan:nobody:last:\" node=\"twin:Twin A:Root:\" "
        "node=\"twin:Twin B:Root:\" node=\"kid:Kid:twin:\" node=\"lost:Lost:Root\"");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(
        Only(tree->calls, {"InsertNode"}),
        (Calls{"InsertNode(0,-2,\"Parent\")", "InsertNode(0,-2,\"Second\")", "InsertNode(0,-3,\"Twin A\")",
               "InsertNode(0,-3,\"Twin B\")", "InsertNode(1,-3,\"Child\")", "InsertNode(3,-3,\"Kid\")",
               "InsertNode(5,-4,\"Grand\")"}));
    const auto& second = tree->nodes[2];
    EXPECT_TRUE(second.expanded && second.selected);
    EXPECT_EQ(second.colors[0], 0xff010203u);
    EXPECT_EQ(second.colors[1], 0xff000000u); // an empty colour field is black
    EXPECT_EQ(second.colors[3], 0xff040506u);
    EXPECT_EQ(second.font, FakeCtrlMgr::FontOf(9));
    const auto& twinA = tree->nodes[3];
    EXPECT_EQ((std::vector<int32>{twinA.icons[0], twinA.icons[1], twinA.icons[2], twinA.icons[3]}),
              (std::vector<int32>{0, 1, 2, 3}));
    EXPECT_FALSE(twinA.expanded || twinA.selected);
}

TEST_F(DataControlsVocabularyTest, TreeImagesAndRoot) {
    FakeTreeView* tree = Build<FakeTreeView>(
        "KWWinTreeView", "displayroot=yes multiselect=1 icongutter=4 rowheight=18 backgroundcolor=(1,1,1) "
                         "image=\"open:{00000001,00000002}:\" "
                         "image=\"shut:{00000001,00000002}:(0,0,2,2)\" image=\"gone:{00000009,00000009}:\" "
                         "roottext=\"Top\" rooticon=shut "
                         "rooticonselected=gone rooticonexpanded=nothing rootexpanded=2 rootselected=1 "
                         "rootcolorbackground=(2,2,2)");
    EXPECT_EQ(
        Only(tree->calls,
             {"SetTV", "SetIcon", "SetRow", "SetBack", "AddImage", "SetNode", "AddSel", "SetLine"}),
        (Calls{"SetTVFlag(2,true)", "SetTVFlag(16,true)", "SetIconGutter(4)", "SetRowHeight(18)",
               "SetBackgroundColor(0xff010101)", "AddImage(image,(0,0,4,3))", "AddImage(image,(0,0,2,2))",
               "SetNodeText(0,\"Top\")", "SetNodeIcon(0,0,1)", "SetNodeIcon(0,1,1)", "SetNodeIcon(0,2,2)",
               "SetNodeTextColor(0,1,0xff020202)", "SetNodeExpanded(0,false)", "AddSelection(0,false)",
               "SetLineProperties(0xff000000,1)"}));
}

TEST_F(DataControlsVocabularyTest, GridWords) {
    FakeGrid* grid = Build<FakeGrid>("KWWinGrid", "");
    EXPECT_EQ(grid->calls,
              (Calls{"SetDefaultFont(null)", "SetDefaultTextWrapping(false)", "SetGutters(0,0,0,0)",
                     "SetSelectionRules(2,1)", "SetOutlineUse(false,0xff000000)",
                     "SetDefaultColumnWidth(100)", "SetDefaultRowHeight(20)", "EnableHeaders(false,false)",
                     "SetHeaderSizes(0,0)", "SetGridColors(0xff000000,0xff000000)"}));
    grid =
        Build<FakeGrid>("KWWinGrid", "fdoutline=2 fedit=1 fall=0 enablehdr=1 olinecolor=(1,2,3) textalign=3");
    EXPECT_EQ(
        Only(grid->calls, {"SetOutlineUse", "SetFlag", "ClearFlag", "EnableHeaders", "SetDefaultTextAl"}),
        (Calls{"SetDefaultTextAlignment(3)", "SetOutlineUse(false,0xff010203)", "EnableHeaders(true,false)",
               "SetFlag(1)", "SetFlag(512)", "ClearFlag(0xffffffff)"}));
    EXPECT_EQ(grid->flags, 0u);
    grid = Build<FakeGrid>(
        "KWWinGrid",
        "wingridrow=\"3,5,18\" wingridcell=\"0,1,00040000,Hello\" wingridcell=\"1,1,000c0000,Hi\" "
        "wingridcell=\"2,2,00002000,00000009,00000009\" wingridcell=\"3,3,00012000,00000001,00000002\" "
        "wingridcell=\"4,4,00011000,00000007,00000008,main9,5,3,6,1,0x20\" wingridcell=\"1,2\" "
        "wingridcol=\"3,5,80\" "
        "wingridrow=\"0,2147483647,18\" wingridrow=\"5,3,1\" wingridcol=bad");
    EXPECT_EQ(Only(grid->calls, {"SetCell", "SetColumn", "SetRow"}),
              (Calls{"SetCellTextValue(0,1,\"Hello\",1,false)", "SetCellTextValue(1,1,\"Hi\",1,true)",
                     "SetCellBitmap(3,3,image,1)", "SetCellFormat(4,4,font,5,-1,3,6,1,32)",
                     "SetColumnWidth(3,1,80)", "SetRowHeight(3,3,18)"}));
    cKWScriptGridTable* cells = nKWScriptTables::GetGridTable(grid, 0x287a7136);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->cells.size(), 4u); // rows 1 to 4; the image that did not load is kept too
    EXPECT_EQ(cells->cells[2][2].group, 9u);
    cells->Release();
}

TEST_F(DataControlsVocabularyTest, RoundTripsGiveTheSameText) {
    struct Case {
        const char* script;
        std::vector<const char*> parts; // pieces the written text holds
    };
    const Case cases[] = {
        {"<LEGACY clsid=KWWinFileBrowser defaultpath=\"/maps/\" defaultselectiontype=file "
         "defaultselectionname=\"a\" "
         "defaultselectionextension=\"png\" filesortprimary=byextensiondescending "
         "directorysort=topdescending "
         "column1data=name column2data=icon column3data=extension filenamefont=3 fileextensionfont=\"Serif\" "
         "drivenameforegroundcolor=(1,2,3) filenamealignment=right iconcolumnwidth=12 "
         "extensioncolumnwidth=30 "
         "rowheight=14 linegridenabled=yes linegridcolor=(5,5,5) highlightcolorforeground=(6,6,6) "
         "backdirtext=\"Up\" drivelistsize=2 backgroundcolor=(7,7,7) backgroundimage={00000001,00000002} "
         "filter=\"*.png:3:{00000001,00000002}\" filter=\"*.jpg:0:{00000000,00000000}\">",
         {"filenamefont=3 ", "fileextensionfont=\"Serif\" ", "filter=\"*.png:3:{00000001,00000002}\" ",
          "filter=\"*.jpg:0:{00000000,00000000}\" ",
          "column1data=name column2data=icon column3data=extension "}},
        {"<LEGACY clsid=KWWinTreeView displaynodeicons=yes icongutter=3 minmaxboxsize=7 "
         "highlightcolor=(9,9,9) "
         "image=\"open:{00000001,00000002}:(0,0,2,3)\" roottext=\"Top\" rooticon=open rootfont=3 "
         "rootexpanded=yes "
         "node=\"a:Alpha:Root:first:open:Default:Default:Default:(1,1,1):(2,2,2):(3,3,3):(4,4,4):title:yes:"
         "no\" "
         "node=\"b:Beta:a:sorted:\" node=\"c:Gamma:Root:last:\">",
         {"image=\"open:{00000001,00000002}:(0,0,2,3)\" ", "rooticon=\"open\" ",
          "node=\"a:Alpha:Root:first:open:Default:Default:Default:(1,1,1):(2,2,2):(3,3,3):(4,4,4):title:yes:"
          "no\" ",
          "node=\"c:Gamma:Root:last:"}},
        {"<LEGACY clsid=KWWinGrid font=3 fontcolor=(1,2,3) textalign=2 textwrapping=yes gutters=(1,2,3,4) "
         "selrule=1 maxselcount=5 fdoutline=1 olinecolor=(9,9,9) dcolwidth=50 drowheight=12 colhdrsz=10 "
         "rowhdrsz=8 fedit=0 fcellwrap=1 colgridclr=(4,4,4) rowgridclr=(5,5,5) "
         "wingridcell=\"0,0,00040000,Top\" wingridcell=\"1,0,00011000,00000007,00000008,main9,1,3,6,2,0x10\" "
         "wingridcell=\"0,1,00002000,00000001,00000002\" wingridcol=\"0,0,40\" wingridrow=\"2,4,16\">",
         {"wingridcell=\"0,0,00040000,Top\" ",
          "wingridcell=\"1,0,00011000,00000007,00000008,main9,0x00000001,0x00000003,0x00000006,0x00000002,"
          "0x00000010\" ",
          "wingridcell=\"0,1,00002000,00000001,00000002\" ", "wingridcol=\"0,0,40 \" ",
          "wingridrow=\"2,4,16 \" ", "fedit=no ", "fcellwrap=yes "}},
    };
    for (const Case& c : cases) {
        const std::string written = RoundTrip(c.script);
        EXPECT_EQ(written.rfind("<LEGACY clsid=KWWin", 0), 0u) << written;
        for (const char* part : c.parts)
            EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
    }
}

} // namespace
} // namespace uiscripttest
