#include "ui/script/vocabularies/vocabulary_words.h"

#include "ui/script/terp/kw_script_vocab.h"

namespace {

// The words of the common window vocabulary: the class and interface keys, the value words, the common keys
// and the shared keys many classes read.
constexpr tKWScriptWord kCommonWords[] = {
    {"clsid", 0xffffffff},
    {"iid", 0xfffffffe},
    {"yes", 1},
    {"true", 1},
    {"no", 0},
    {"false", 0},
    {"on", 1},
    {"off", 0},
    {"KWWin", 0xe2ba00ee},
    {"id", 0x100},
    {"area", 0x101},
    {"pos", 0x102},
    {"size", 0x103},
    {"fillcolor", 0x104},
    {"caption", 0x105},
    {"captionres", 0x106},
    {"transparent", 0x107},
    {"font", 0xf000},
    {"bkgcolor", 0xf001},
    {"forecolor", 0xf002},
    {"notify", 0xf003},
    {"gutters", 0xf004},
    {"style", 0xf005},
    {"left", 0xf006},
    {"right", 0xf007},
    {"center", 0xf008},
    {"flat", 0xf009},
    {"normal", 0xf00a},
    {"sunken", 0xf00b},
    {"raised", 0xf00c},
    {"fill", 0xf00d},
    {"nofill", 0xf00e},
    {"colorfontnormal", 0xf00f},
    {"colorfontdisabled", 0xf010},
    {"colorfonthilited", 0xf011},
    {"colorfontnormalbkg", 0xf012},
    {"colorfontdisabledbkg", 0xf013},
    {"colorfonthilitedbkg", 0xf014},
    {"align", 0xf015},
    {"image", 0xf016},
    {"imagetype", 0xf017},
    {"imagerect", 0xf018},
    {"outline", 0xf019},
    {"comments", 0x108},
    {"commentslmd", 0x109},
    {"commentsrmd", 0x10a},
    {"commentslmu", 0x10b},
    {"commentsrmu", 0x10c},
    {"commentsmm", 0x10d},
    {"commentsku", 0x10e},
    {"commentskd", 0x10f},
    {"winflag_visible", 0xf01a},
    {"winflag_enabled", 0xf01b},
    {"winflag_moveable", 0xf01c},
    {"winflag_sizeable", 0xf01d},
    {"winflag_sortable", 0xf01e},
    {"winflag_pbuff", 0xf01f},
    {"winflag_pbufftrans", 0xf020},
    {"winflag_pbufferase", 0xf021},
    {"winflag_pbuffvid", 0xf022},
    {"winflag_alphablend", 0xf026},
    {"winflag_mousetrans", 0xf023},
    {"winflag_ignoremouse", 0xf024},
    {"winflag_acceptfocus", 0xf025},
};

// The words of the flat rectangle.
constexpr tKWScriptWord kFlatRectWords[] = {
    {"KWWinFlatRect", 0xc2afa76e},
    {"IKWWinFlatRect", 0xc2afa76f},
    {"colorleft", 0x200},
    {"colortop", 0x201},
    {"colorright", 0x202},
    {"colorbottom", 0x203},
    {"top", 0x204},
    {"bottom", 0x205},
    {"all", 0x206},
    {"lrb", 0x207},
    {"trb", 0x208},
};

// The words of the static text.
constexpr tKWScriptWord kTextWords[] = {
    {"KWWinText", 0x592}, {"IKWWinText", 0x212cdc1f}, {"wrapped", 0x300}, {"opaque", 0x301},
    {"defcolor", 0x302},  {"dbgdrawarea", 0x303},     {"autofit", 0x304}, {"textoffsets", 0x305},
    {"lefttop", 0},       {"leftcenter", 1},          {"leftbottom", 2},  {"centertop", 3},
    {"center", 4},        {"centerbottom", 5},        {"righttop", 6},    {"rightcenter", 7},
    {"rightbottom", 8},
};

// The words of the text edit.
constexpr tKWScriptWord kTextEditWords[] = {
    {"KWWinTextEdit", 0x231a1c58},
    {"IKWWinTextEdit", 0x231a1c57},
    {"editable", 0x400},
    {"hscrollbar", 0x401},
    {"vscrollbar", 0x402},
    {"caretvisible", 0x403},
    {"allowinsert", 0x404},
    {"allowundo", 0x405},
    {"singleline", 0x406},
    {"caretcolor", 0x407},
    {"highlightcolor", 0x408},
    {"maxtext", 0x409},
    {"initvalue", 0x40a},
    {"outlinecolor", 0x40b},
    {"overwrite", 0x40c},
    {"insertindex", 0x40d},
    {"insertpos", 0x40e},
    {"caretperiod", 0x40f},
    {"maxundo", 0x410},
    {"vscrollimage", 0x411},
    {"vscrollimageRect", 0x412},
    {"hscrollimage", 0x413},
    {"hscrollimageRect", 0x414},
    {"notifyonreturn", 0x415},
    {"notifyonchange", 0x416},
    {"notifyonlostfocus", 0x417},
    {"enableclipboard", 0x418},
    {"passwordmode", 0x419},
};

// The words of the list box.
constexpr tKWScriptWord kListBoxWords[] = {
    {"KWWinListBox", 0x598},  {"IKWWinListBox", 0x4132242b}, {"scrollbargutters", 0x500},
    {"initselection", 0x501}, {"listelement", 0x502},        {"sort", 0x503},
    {"drop", 0x504},          {"setlinevisible", 0x505},     {"setlineontop", 0x506},
};

// The words of the combo box.
constexpr tKWScriptWord kComboWords[] = {
    {"KWWinCombo", 0x59b},         {"IKWWinCombo", 0x412ce496}, {"combodownarrowimage", 0x800},
    {"combodownarrowrect", 0x801}, {"combodowncolor", 0x802},   {"buttongutter", 0x803},
};

// The words of the button.
constexpr tKWScriptWord kBtnWords[] = {
    {"KWWinBtn", 0x22ecfc47},  {"IKWWinBtn", 0x8810},     {"toggle", 0xa00},
    {"triggerondown", 0xa01},  {"showcaption", 0xa02},    {"autosize", 0xa03},
    {"wrapcaption", 0xa04},    {"shiftcaption", 0xa05},   {"tips", 0xa06},
    {"tipsdelay", 0xa07},      {"tipstimeout", 0xa08},    {"label", 0xa09},
    {"standard", 0xa0a},       {"standardfixed", 0xa0b},  {"togglebtn", 0xa0c},
    {"togglebtnfixed", 0xa0d}, {"checkbox", 0xa0e},       {"radiobtn", 0xa0f},
    {"tiptext", 0xa10},        {"tipoffsets", 0xa11},     {"tipres", 0xa12},
    {"noimage", 0xa13},        {"standardhilite", 0xa14}, {"standardhilitefixed", 0xa15},
    {"radiocheckall", 0xa16},  {"radio", 0xa17},          {"tipflag", 0xa18},
    {"btnclicksnd", 0xa19},    {"btnupsnd", 0xa1a},       {"radiocheck", 0xa1b},
};

// The words of the bitmap window.
constexpr tKWScriptWord kBMPWords[] = {
    {"KWWinBMP", 0x82fe68c4},  {"IKWWinBMP", 0xc12cea13}, {"alpha", 0xb00},
    {"transparentbkg", 0xb01}, {"edgeimage", 0xb02},
};

// The words of the slider.
constexpr tKWScriptWord kSliderWords[] = {
    {"KWWinSlider", 0x21325208}, {"IKWWinSlider", 0x21325207}, {"minmaxvalue", 0xc00},
    {"direction", 0xc01},        {"horizontal", 0xc02},        {"vertical", 0xc03},
};

// The words of the scroll bar.
constexpr tKWScriptWord kScrollbarWords[] = {
    {"KWWinScrollbar", 0x61325a2e}, {"IKWWinScrollbar", 0x61325a2d}, {"pagesize", 0xd00}, {"linesize", 0xd01},
    {"linepagecount", 0xd02},
};

// The words of the line input.
constexpr tKWScriptWord kLineInputWords[] = {
    {"KWWinLineInput", 0x21335c5a},
    {"IKWWinLineInput", 0x21335c59},
    {"filled", 0xe00},
    {"outline3d", 0xe01},
    {"outline3dex", 0xe02},
    {"colorlt", 0xe03},
    {"colorrb", 0xe04},
    {"colorltinside", 0xe05},
    {"colorrbinside", 0xe06},
    {"fillcolorhilite", 0xe07},
    {"fillcolorhighlite", 0xe07}, // the word the writer writes
    {"fillalphahilite", 0xe08},
    {"caretpos", 0xe09},
    {"charlimit", 0xe0a},
    {"selection", 0xe0b},
};

// The words of the option group.
constexpr tKWScriptWord kOptGrpWords[] = {
    {"KWWinOptGrp", 0xa1336cc1},
    {"IKWWinOptGrp", 0xa1336cc0},
    {"maincaption", 0xf00},
    {"itemcaption", 0xf01},
    {"drawfill", 0xf02},
    {"labelfont", 0xf03},
    {"buttonfont", 0xf04},
    {"labelfontcolornormal", 0xf05},
    {"labelfontcolordisabled", 0xf06},
    {"buttonfontcolornormal", 0xf07},
    {"buttonfontcolorhilited", 0xf08},
    {"buttonfontcolordisabled", 0xf09},
    {"captiontextresid", 0xf0a},
    {"backimage", 0xf0b},
    {"autofilltype", 0xf0c},
    {"option", 0xf0d},
    {"automatic", 0xf0e},
    {"manual", 0xf0f},
    {"autofillsize", 0xf10},
    {"optionmoveto", 0xf11},
    {"optionsetsize", 0xf12},
};

// The words of the spinner.
constexpr tKWScriptWord kSpinnerWords[] = {
    {"KWWinSpinner", 0x612ce0c4}, {"IKWWinSpinner", 0x612ce0c3}, {"digits", 0x1000},
    {"autonumber", 0x1001},       {"autonumbercomma", 0x1002},   {"autonumbercurrency", 0x1003},
    {"minmax", 0x1004},           {"stepsize", 0x1005},          {"coloroutline", 0x1006},
    {"coloroutlinel", 0x1007},    {"coloroutlinet", 0x1008},     {"coloroutliner", 0x1009},
    {"coloroutlineb", 0x100a},
};

// The words of the outline.
constexpr tKWScriptWord kOutlineWords[] = {
    {"KWWinOutline", 0x4303e5b6},
    {"IKWWinOutline", 0xe303e5ae},
    {"colordark", 0x1100},
    {"colorlight", 0x1101},
    {"node", 0x1102},
};

// The words of the text ticker.
constexpr tKWScriptWord kTextTickerWords[] = {
    {"KWWinTextTicker", 0xe32f0b31},
    {"IKWWinTextTicker", 0x32f0b3c},
    {"speed", 0x1200},
    {"frequency", 0x1201},
    {"message", 0x1202},
};

// The words of the file browser.
constexpr tKWScriptWord kFileBrowserWords[] = {
    {"KWWinFileBrowser", 0x1aa52ea4},
    {"IKWWinFileBrowser", 0x3aa52e64},
    {"defaultpath", 0x1301},
    {"backdir", 0x1302},
    {"dir", 0x1303},
    {"file", 0x1304},
    {"defaultselectiontype", 0x1305},
    {"defaultselectionname", 0x1306},
    {"defaultselectionextension", 0x1307},
    {"bynameascending", 0x1308},
    {"bynamedescending", 0x1309},
    {"byextensionascending", 0x130a},
    {"byextensiondescending", 0x130b},
    {"filesortprimary", 0x130c},
    {"filesortsecondary", 0x130d},
    {"topascending", 0x130e},
    {"topdescending", 0x130f},
    {"bottomascending", 0x1310},
    {"bottomdescending", 0x1311},
    {"directorysort", 0x1312},
    {"icon", 0x1313},
    {"name", 0x1314},
    {"extension", 0x1315},
    {"empty", 0x1316},
    {"unused", 0x1317},
    {"default", 0x1318},
    {"column1data", 0x1319},
    {"column2data", 0x131a},
    {"column3data", 0x131b},
    {"filenamefont", 0x131c},
    {"filenameforegroundcolor", 0x131d},
    {"filenamebackgroundcolor", 0x131e},
    {"filenameforegroundcolordisabled", 0x131f},
    {"filenamebackgroundcolordisabled", 0x1320},
    {"filenameforegroundcolorhilited", 0x1321},
    {"filenamebackgroundcolorhilited", 0x1322},
    {"filenamealignment", 0x1323},
    {"fileextensionfont", 0x1324},
    {"fileextensionforegroundcolor", 0x1325},
    {"fileextensionbackgroundcolor", 0x1326},
    {"fileextensionforegroundcolordisabled", 0x1327},
    {"fileextensionbackgroundcolordisabled", 0x1328},
    {"fileextensionforegroundcolorhilited", 0x1329},
    {"fileextensionbackgroundcolorhilited", 0x132a},
    {"fileextensionalignment", 0x132b},
    {"drivenamefont", 0x132c},
    {"drivenameforegroundcolor", 0x132d},
    {"drivenamebackgroundcolor", 0x132e},
    {"drivenameforegroundcolordisabled", 0x132f},
    {"drivenamebackgroundcolordisabled", 0x1330},
    {"drivenameforegroundcolorhilited", 0x1331},
    {"drivenamebackgroundcolorhilited", 0x1332},
    {"drivenamealignment", 0x1333},
    {"iconcolumnwidth", 0x1334},
    {"extensioncolumnwidth", 0x1335},
    {"rowheight", 0x1336},
    {"linegridenabled", 0x1337},
    {"linegridcolor", 0x1338},
    {"columngridenabled", 0x1339},
    {"columngridcolor", 0x133a},
    {"highlightcolorforeground", 0x133b},
    {"highlightcolorbackground", 0x133c},
    {"backdirtext", 0x133d},
    {"drivelistsize", 0x133e},
    {"backgroundcolor", 0x133f},
    {"backgroundimage", 0x1340},
    {"backgroundtransparent", 0x1341},
    {"filter", 0x1342},
};

// The words of the tree view.
constexpr tKWScriptWord kTreeViewWords[] = {
    {"KWWinTreeView", 0x3ae8bae1},
    {"IKWWinTreeView", 0x3ae8bad2},
    {"displayroot", 0x1401},
    {"displaynodeicons", 0x1402},
    {"displaytreelines", 0x1403},
    {"multiselect", 0x1404},
    {"icongutter", 0x1405},
    {"minmaxboxsize", 0x1406},
    {"roottext", 0x1407},
    {"rooticon", 0x1408},
    {"rooticonselected", 0x1409},
    {"rooticonexpanded", 0x140a},
    {"rooticonexpandedselected", 0x140b},
    {"rootcolorforeground", 0x140c},
    {"rootcolorbackground", 0x140d},
    {"rootcolorforegroundhilited", 0x140e},
    {"rootcolorbackgroundhilited", 0x140f},
    {"rootfont", 0x1410},
    {"rootexpanded", 0x1411},
    {"rootselected", 0x1412},
};

// The words of the tabbed folders.
constexpr tKWScriptWord kFoldersWords[] = {
    {"KWWinFolders", 0x78e8055},
    {"IKWWinFolders", 0xa13351b8},
};

// The words of the grid.
constexpr tKWScriptWord kGridWords[] = {
    {"KWWinGrid", 0xdaa6b9bf}, {"IKWWinGrid", 0xdaa6b9be}, {"fontcolor", 0x1601},
    {"textalign", 0x1602},     {"textwrapping", 0x1603},   {"olinecolor", 0x1604},
    {"selrule", 0x1605},       {"maxselcount", 0x1606},    {"dcolwidth", 0x1607},
    {"drowheight", 0x1608},    {"enablehdr", 0x1609},      {"colhdrsz", 0x160a},
    {"rowhdrsz", 0x160b},      {"fnone", 0x160c},          {"fedit", 0x160d},
    {"fhscroll", 0x160e},      {"fvscroll", 0x160f},       {"fcolheading", 0x1610},
    {"frowheading", 0x1611},   {"fcolgrid", 0x1612},       {"frowgrid", 0x1613},
    {"finsmode", 0x1614},      {"fopqbkgnd", 0x1615},      {"fdoutline", 0x1616},
    {"fdgridoutline", 0x1617}, {"fcellwrap", 0x1618},      {"fallownosel", 0x1619},
    {"ffixcolcnt", 0x161a},    {"ffixrowcnt", 0x161b},     {"fdpastlastcol", 0x161c},
    {"fdpastlastrow", 0x161d}, {"fcelloverlap", 0x161e},   {"fdrpdnmenu", 0x161f},
    {"fhlcelldata", 0x1620},   {"fdefault", 0x1621},       {"fall", 0x1622},
    {"colgridclr", 0x1623},    {"rowgridclr", 0x1624},     {"wingridcell", 0x1625},
    {"wingridcol", 0x1626},    {"wingridrow", 0x1627},
};

// The words of the custom window.
constexpr tKWScriptWord kCustomWords[] = {
    {"KWWinCustom", 0x478d1e6f},
    {"IKWWinCustom", 0x678d1e84},
};

// The words of the generic window (two class words for one class).
constexpr tKWScriptWord kPQ3WinGenWords[] = {
    {"PQ3WinGen", 0x4386d516},
    {"KWWinGen", 0x4386d516},
    {"IKWWinGen", 0x5386d516},
    {"userdata", 0x10000},
    {"blttype", 0x10001},
    {"divider", 0x10002},
    {"bluebar", 0x10003},
    {"moveable", 0x10004},
    {"sizeable", 0x10005},
    {"defaultkeys", 0x10006},
    {"closevisible", 0x10007},
    {"gobackvisible", 0x10008},
    {"minmaxvisible", 0x10009},
    {"closedisabled", 0x1000a},
    {"gobackdisabled", 0x1000b},
    {"minmaxdisabled", 0x1000c},
    {"titlebar", 0x1000d},
    {"paint", 0x1000e},
    {"sidebar", 0x1000f},
    {"tiled", 0},
    {"edge", 2},
};

} // namespace

void AddScriptWords(cKWScriptVocab& vocab, std::span<const tKWScriptWord> words) {
    for (const tKWScriptWord& w : words)
        vocab.Add(w.word, w.number);
}

void ControlVocabularyKWWinCommon(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kCommonWords);
}

void ControlVocabularyKWWinFlatRect(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kFlatRectWords);
}

void ControlVocabularyKWWinText(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kTextWords);
}

void ControlVocabularyKWWinTextEdit(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kTextEditWords);
}

void ControlVocabularyKWWinListBox(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kListBoxWords);
}

void ControlVocabularyKWWinCombo(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kComboWords);
}

void ControlVocabularyKWWinBtn(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kBtnWords);
}

void ControlVocabularyKWWinBMP(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kBMPWords);
}

void ControlVocabularyKWWinSlider(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kSliderWords);
}

void ControlVocabularyKWWinScrollbar(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kScrollbarWords);
}

void ControlVocabularyKWWinLineInput(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kLineInputWords);
}

void ControlVocabularyKWWinOptGrp(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kOptGrpWords);
}

void ControlVocabularyKWWinSpinner(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kSpinnerWords);
}

void ControlVocabularyKWWinOutline(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kOutlineWords);
}

void ControlVocabularyKWWinTextTicker(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kTextTickerWords);
}

void ControlVocabularyKWWinFileBrowser(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kFileBrowserWords);
}

void ControlVocabularyKWWinTreeView(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kTreeViewWords);
}

void ControlVocabularyKWWinFolders(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kFoldersWords);
}

void ControlVocabularyKWWinGrid(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kGridWords);
}

void ControlVocabularyKWWinCustom(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kCustomWords);
}

void ControlVocabularyPQ3WinGen(cKWScriptVocab& vocab) {
    AddScriptWords(vocab, kPQ3WinGenWords);
}
