// The tabbed folders in scripts: font and outline image in pass 1; in pass 2 every folder is
// deleted and the script's folders ("listelement", every one in script order) are added, so a
// scripted folders window holds exactly the folders of its script (up to the run's allowance of
// windows); and the writer of the same keys.
// The control joins with JoinKWWinFoldersScript<cIKWWinFolders>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

template <class tFace>
bool InterpretPropertiesKWWinFolders(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIFolders);
    if (!face)
        return false;
    if (firstPass) {
        ApplyFontKey(window, params, kFont, 0,
                     [&](uint32 n) { face->SetFont(nKWScriptLook::SystemFont(n)); });
        uint32 group = 0, instance = 0;
        if (ReadImageKey(window, params, kImage, 0, 0, group, instance)) {
            tScriptImage image(group, instance);
            if (image)
                face->SetOutlineBmp(image.get());
        }
        return true;
    }
    face->DeleteAllFolders();
    cJNString name;
    // Each folder comes out of the script run's window allowance (script_classes.h): a tab may take
    // a row window of its own, and each row added and brought forward walks the rows before it.
    for (const auto& [key, value] : params)
        if (key == 0x502 && TextOf(value, name) && nKWScriptClasses::TakeRunWindows(1))
            face->AddFolder(name, 0);
    return true;
}

template <class tFace> bool UnscriptKWWinFolders(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIFolders);
    if (!face)
        return true;
    if (!WriteWindowFont(text, "font", window, 0))
        return false;
    WriteWindowImage(text, "image", window, 0);
    cJNString name;
    for (uint32 i = 0; face->GetFolderByIndex(i, name); ++i)
        if (!TagQuoted(text, "listelement", name.str()))
            return false;
    return true;
}

template <class tFace> void JoinKWWinFoldersScript() {
    JoinScriptClass(nKWScriptClasses::kIFolders, &InterpretPropertiesKWWinFolders<tFace>,
                    &UnscriptKWWinFolders<tFace>);
}
