// The words of the shared control vocabulary and the numbers they stand for, as UI scripts write
// them: every class's keys and value words, the class and interface words, and the shared words of
// the common vocabulary. A script names a key by its word or by its number, and the writer writes
// the words, so a word that moved to another number would read old scripts wrongly.
#include <gtest/gtest.h>

#include <iterator>

#include "ui/script/legacy/script_classes.h"
#include "ui/script/terp/kw_script_vocab.h"
#include "util/data/kw_variant.h"

namespace {

struct Word {
    const char* word;
    uint32 number;
};

// clang-format off
const Word kWords[] = {
    {"id", 0x100}, {"area", 0x101}, {"pos", 0x102}, {"size", 0x103}, {"fillcolor", 0x104}, {"caption", 0x105},
    {"captionres", 0x106}, {"transparent", 0x107}, {"comments", 0x108}, {"commentslmd", 0x109},
    {"commentsrmd", 0x10a}, {"commentslmu", 0x10b}, {"commentsrmu", 0x10c}, {"commentsmm", 0x10d},
    {"commentsku", 0x10e}, {"commentskd", 0x10f}, {"winflag_visible", 0xf01a}, {"winflag_moveable", 0xf01c},
    {"winflag_sizeable", 0xf01d}, {"winflag_sortable", 0xf01e}, {"winflag_acceptfocus", 0xf025},
    {"winflag_alphablend", 0xf026}, {"winflag_mousetrans", 0xf023}, {"winflag_ignoremouse", 0xf024},
    {"winflag_enabled", 0xf01b}, {"winflag_pbuff", 0xf01f}, {"winflag_pbufftrans", 0xf020},
    {"winflag_pbufferase", 0xf021}, {"winflag_pbuffvid", 0xf022}, {"KWWinFlatRect", 0xc2afa76e},
    {"IKWWinFlatRect", 0xc2afa76f}, {"style", 0xf005}, {"colorleft", 0x200}, {"colortop", 0x201},
    {"colorright", 0x202}, {"colorbottom", 0x203}, {"left", 0xf006}, {"top", 0x204}, {"right", 0xf007},
    {"bottom", 0x205}, {"all", 0x206}, {"lrb", 0x207}, {"trb", 0x208}, {"raised", 0xf00c}, {"sunken", 0xf00b},
    {"nofill", 0xf00e}, {"KWWinText", 0x592}, {"IKWWinText", 0x212cdc1f}, {"notify", 0xf003},
    {"wrapped", 0x300}, {"opaque", 0x301}, {"font", 0xf000}, {"forecolor", 0xf002}, {"bkgcolor", 0xf001},
    {"gutters", 0xf004}, {"textoffsets", 0x305}, {"align", 0xf015}, {"center", 0xf008}, {"autofit", 0x304},
    {"defcolor", 0x302}, {"dbgdrawarea", 0x303}, {"KWWinTextEdit", 0x231a1c58},
    {"IKWWinTextEdit", 0x231a1c57}, {"colorfontnormal", 0xf00f}, {"colorfontnormalbkg", 0xf012},
    {"colorfontdisabled", 0xf010}, {"colorfontdisabledbkg", 0xf013}, {"colorfonthilited", 0xf011},
    {"colorfonthilitedbkg", 0xf014}, {"caretcolor", 0x407}, {"highlightcolor", 0x408},
    {"outlinecolor", 0x40b}, {"outline", 0xf019}, {"maxtext", 0x409}, {"overwrite", 0x40c},
    {"insertindex", 0x40d}, {"insertpos", 0x40e}, {"caretperiod", 0x40f}, {"maxundo", 0x410},
    {"hscrollimage", 0x413}, {"hscrollimageRect", 0x414}, {"vscrollimage", 0x411},
    {"vscrollimageRect", 0x412}, {"initvalue", 0x40a}, {"editable", 0x400}, {"hscrollbar", 0x401},
    {"vscrollbar", 0x402}, {"caretvisible", 0x403}, {"allowinsert", 0x404}, {"allowundo", 0x405},
    {"singleline", 0x406}, {"notifyonreturn", 0x415}, {"notifyonchange", 0x416}, {"notifyonlostfocus", 0x417},
    {"enableclipboard", 0x418}, {"passwordmode", 0x419}, {"KWWinListBox", 0x598},
    {"IKWWinListBox", 0x4132242b}, {"scrollbargutters", 0x500}, {"drop", 0x504}, {"listelement", 0x502},
    {"sort", 0x503}, {"initselection", 0x501}, {"setlinevisible", 0x505}, {"setlineontop", 0x506},
    {"KWWinCombo", 0x59b}, {"IKWWinCombo", 0x412ce496}, {"combodownarrowimage", 0x800},
    {"combodownarrowrect", 0x801}, {"buttongutter", 0x803}, {"combodowncolor", 0x802},
    {"KWWinBtn", 0x22ecfc47}, {"IKWWinBtn", 0x8810}, {"toggle", 0xa00}, {"triggerondown", 0xa01},
    {"showcaption", 0xa02}, {"fill", 0xf00d}, {"autosize", 0xa03}, {"wrapcaption", 0xa04},
    {"shiftcaption", 0xa05}, {"tips", 0xa06}, {"tipsdelay", 0xa07}, {"tipstimeout", 0xa08}, {"image", 0xf016},
    {"tiptext", 0xa10}, {"tipres", 0xa12}, {"tipoffsets", 0xa11}, {"tipflag", 0xa18}, {"btnclicksnd", 0xa19},
    {"btnupsnd", 0xa1a}, {"label", 0xa09}, {"standard", 0xa0a}, {"standardfixed", 0xa0b},
    {"togglebtn", 0xa0c}, {"togglebtnfixed", 0xa0d}, {"checkbox", 0xa0e}, {"radiobtn", 0xa0f},
    {"radiocheck", 0xa1b}, {"noimage", 0xa13}, {"standardhilite", 0xa14}, {"standardhilitefixed", 0xa15},
    {"radiocheckall", 0xa16}, {"radio", 0xa17}, {"KWWinBMP", 0x82fe68c4}, {"IKWWinBMP", 0xc12cea13},
    {"alpha", 0xb00}, {"transparentbkg", 0xb01}, {"edgeimage", 0xb02}, {"imagerect", 0xf018},
    {"KWWinSlider", 0x21325208}, {"IKWWinSlider", 0x21325207}, {"minmaxvalue", 0xc00}, {"direction", 0xc01},
    {"vertical", 0xc03}, {"horizontal", 0xc02}, {"KWWinScrollbar", 0x61325a2e},
    {"IKWWinScrollbar", 0x61325a2d}, {"pagesize", 0xd00}, {"linesize", 0xd01}, {"linepagecount", 0xd02},
    {"colorlt", 0xe03}, {"colorrb", 0xe04}, {"colorltinside", 0xe05}, {"colorrbinside", 0xe06},
    {"fillcolorhilite", 0xe07},
    {"fillcolorhighlite", 0xe07}, {"fillalphahilite", 0xe08}, {"filled", 0xe00}, {"outline3dex", 0xe02},
    {"outline3d", 0xe01}, {"normal", 0xf00a}, {"caretpos", 0xe09}, {"charlimit", 0xe0a}, {"selection", 0xe0b},
    {"maincaption", 0xf00}, {"itemcaption", 0xf01}, {"drawfill", 0xf02}, {"labelfont", 0xf03},
    {"buttonfont", 0xf04}, {"labelfontcolornormal", 0xf05}, {"labelfontcolordisabled", 0xf06},
    {"buttonfontcolornormal", 0xf07}, {"buttonfontcolorhilited", 0xf08}, {"buttonfontcolordisabled", 0xf09},
    {"captiontextresid", 0xf0a}, {"backimage", 0xf0b}, {"autofilltype", 0xf0c}, {"automatic", 0xf0e},
    {"autofillsize", 0xf10}, {"manual", 0xf0f}, {"option", 0xf0d}, {"optionmoveto", 0xf11},
    {"optionsetsize", 0xf12}, {"digits", 0x1000}, {"autonumber", 0x1001}, {"autonumbercomma", 0x1002},
    {"autonumbercurrency", 0x1003}, {"coloroutline", 0x1006}, {"coloroutlinel", 0x1007},
    {"coloroutlinet", 0x1008}, {"coloroutliner", 0x1009}, {"coloroutlineb", 0x100a}, {"minmax", 0x1004},
    {"stepsize", 0x1005}, {"flat", 0xf009}, {"colordark", 0x1100}, {"colorlight", 0x1101}, {"node", 0x1102},
    {"speed", 0x1200}, {"frequency", 0x1201}, {"message", 0x1202}, {"moveable", 0x10004},
    {"sizeable", 0x10005}, {"defaultkeys", 0x10006}, {"closevisible", 0x10007}, {"gobackvisible", 0x10008},
    {"minmaxvisible", 0x10009}, {"closedisabled", 0x1000a}, {"gobackdisabled", 0x1000b},
    {"minmaxdisabled", 0x1000c}, {"titlebar", 0x1000d}, {"paint", 0x1000e}, {"sidebar", 0x1000f},
    {"userdata", 0x10000}, {"blttype", 0x10001}, {"bluebar", 0x10003}, {"divider", 0x10002},
    {"defaultpath", 0x1301}, {"defaultselectiontype", 0x1305}, {"defaultselectionname", 0x1306},
    {"defaultselectionextension", 0x1307}, {"filesortprimary", 0x130c}, {"filesortsecondary", 0x130d},
    {"directorysort", 0x1312}, {"column1data", 0x1319}, {"column2data", 0x131a}, {"column3data", 0x131b},
    {"filenamefont", 0x131c}, {"filenameforegroundcolor", 0x131d}, {"filenamebackgroundcolor", 0x131e},
    {"filenameforegroundcolordisabled", 0x131f}, {"filenamebackgroundcolordisabled", 0x1320},
    {"filenameforegroundcolorhilited", 0x1321}, {"filenamebackgroundcolorhilited", 0x1322},
    {"filenamealignment", 0x1323}, {"fileextensionfont", 0x1324}, {"fileextensionalignment", 0x132b},
    {"drivenamefont", 0x132c}, {"drivenamealignment", 0x1333}, {"iconcolumnwidth", 0x1334},
    {"extensioncolumnwidth", 0x1335}, {"rowheight", 0x1336}, {"linegridenabled", 0x1337},
    {"linegridcolor", 0x1338}, {"columngridenabled", 0x1339}, {"columngridcolor", 0x133a},
    {"highlightcolorforeground", 0x133b}, {"highlightcolorbackground", 0x133c}, {"backdirtext", 0x133d},
    {"drivelistsize", 0x133e}, {"backgroundcolor", 0x133f}, {"backgroundtransparent", 0x1341},
    {"backgroundimage", 0x1340}, {"filter", 0x1342}, {"displayroot", 0x1401}, {"displaynodeicons", 0x1402},
    {"displaytreelines", 0x1403}, {"multiselect", 0x1404}, {"icongutter", 0x1405}, {"minmaxboxsize", 0x1406},
    {"roottext", 0x1407}, {"rooticon", 0x1408}, {"rooticonselected", 0x1409}, {"rooticonexpanded", 0x140a},
    {"rooticonexpandedselected", 0x140b}, {"rootcolorforeground", 0x140c}, {"rootcolorbackground", 0x140d},
    {"rootcolorforegroundhilited", 0x140e}, {"rootcolorbackgroundhilited", 0x140f}, {"rootfont", 0x1410},
    {"rootexpanded", 0x1411}, {"rootselected", 0x1412}, {"fontcolor", 0x1601}, {"textalign", 0x1602},
    {"textwrapping", 0x1603}, {"selrule", 0x1605}, {"maxselcount", 0x1606}, {"fdoutline", 0x1616},
    {"olinecolor", 0x1604}, {"dcolwidth", 0x1607}, {"drowheight", 0x1608}, {"enablehdr", 0x1609},
    {"colhdrsz", 0x160a}, {"rowhdrsz", 0x160b}, {"wingridcell", 0x1625}, {"wingridcol", 0x1626},
    {"wingridrow", 0x1627}, {"colgridclr", 0x1623}, {"rowgridclr", 0x1624},
    // The language's own words, the value words of the keys, and the class and interface words of
    // the later classes.
    {"clsid", 0xffffffff}, {"iid", 0xfffffffe}, {"yes", 0x1}, {"true", 0x1}, {"no", 0x0}, {"false", 0x0},
    {"on", 0x1}, {"off", 0x0}, {"KWWin", 0xe2ba00ee}, {"imagetype", 0xf017}, {"lefttop", 0x0},
    {"leftcenter", 0x1}, {"leftbottom", 0x2}, {"centertop", 0x3}, {"centerbottom", 0x5}, {"righttop", 0x6},
    {"rightcenter", 0x7}, {"rightbottom", 0x8}, {"tiled", 0x0}, {"edge", 0x2},
    {"KWWinLineInput", 0x21335c5a}, {"IKWWinLineInput", 0x21335c59}, {"KWWinOptGrp", 0xa1336cc1},
    {"IKWWinOptGrp", 0xa1336cc0}, {"KWWinSpinner", 0x612ce0c4}, {"IKWWinSpinner", 0x612ce0c3},
    {"KWWinOutline", 0x4303e5b6}, {"IKWWinOutline", 0xe303e5ae}, {"KWWinTextTicker", 0xe32f0b31},
    {"IKWWinTextTicker", 0x032f0b3c}, {"KWWinGen", 0x4386d516}, {"PQ3WinGen", 0x4386d516},
    {"IKWWinGen", 0x5386d516}, {"KWWinFileBrowser", 0x1aa52ea4}, {"IKWWinFileBrowser", 0x3aa52e64},
    {"KWWinTreeView", 0x3ae8bae1}, {"IKWWinTreeView", 0x3ae8bad2}, {"KWWinFolders", 0x078e8055},
    {"IKWWinFolders", 0xa13351b8}, {"KWWinGrid", 0xdaa6b9bf}, {"IKWWinGrid", 0xdaa6b9be},
    {"KWWinCustom", 0x478d1e6f}, {"IKWWinCustom", 0x678d1e84},
    {"backdir", 0x1302}, {"dir", 0x1303}, {"file", 0x1304}, {"bynameascending", 0x1308},
    {"bynamedescending", 0x1309}, {"byextensionascending", 0x130a}, {"byextensiondescending", 0x130b},
    {"topascending", 0x130e}, {"topdescending", 0x130f}, {"bottomascending", 0x1310},
    {"bottomdescending", 0x1311}, {"icon", 0x1313}, {"name", 0x1314}, {"extension", 0x1315}, {"empty", 0x1316},
    {"unused", 0x1317}, {"default", 0x1318}, {"fileextensionforegroundcolor", 0x1325},
    {"fileextensionbackgroundcolor", 0x1326}, {"fileextensionforegroundcolordisabled", 0x1327},
    {"fileextensionbackgroundcolordisabled", 0x1328}, {"fileextensionforegroundcolorhilited", 0x1329},
    {"fileextensionbackgroundcolorhilited", 0x132a}, {"drivenameforegroundcolor", 0x132d},
    {"drivenamebackgroundcolor", 0x132e}, {"drivenameforegroundcolordisabled", 0x132f},
    {"drivenamebackgroundcolordisabled", 0x1330}, {"drivenameforegroundcolorhilited", 0x1331},
    {"drivenamebackgroundcolorhilited", 0x1332},
    {"fnone", 0x160c}, {"fedit", 0x160d}, {"fhscroll", 0x160e}, {"fvscroll", 0x160f}, {"fcolheading", 0x1610},
    {"frowheading", 0x1611}, {"fcolgrid", 0x1612}, {"frowgrid", 0x1613}, {"finsmode", 0x1614},
    {"fopqbkgnd", 0x1615}, {"fdgridoutline", 0x1617}, {"fcellwrap", 0x1618}, {"fallownosel", 0x1619},
    {"ffixcolcnt", 0x161a}, {"ffixrowcnt", 0x161b}, {"fdpastlastcol", 0x161c}, {"fdpastlastrow", 0x161d},
    {"fcelloverlap", 0x161e}, {"fdrpdnmenu", 0x161f}, {"fhlcelldata", 0x1620}, {"fdefault", 0x1621},
    {"fall", 0x1622},
};
// clang-format on

TEST(ControlVocabularyWords, EveryWordStandsForItsNumber) {
    cKWScriptVocab* vocabulary = nKWScriptClasses::AcquireControlVocabulary();
    ASSERT_NE(vocabulary, nullptr);
    // The table names every word, so a word a class enters by mistake shows as one too many.
    EXPECT_EQ(vocabulary->Size(), std::size(kWords));
    for (const Word& w : kWords) {
        cIKWVariant* value = vocabulary->Find(w.word);
        if (value == nullptr) {
            ADD_FAILURE() << w.word << " is no word of the vocabulary";
            continue;
        }
        uint32 number = 0;
        EXPECT_TRUE(value->GetValUint32(number)) << w.word;
        EXPECT_EQ(number, w.number) << w.word;
    }
    nKWScriptClasses::ReleaseControlVocabulary();
}

} // namespace
