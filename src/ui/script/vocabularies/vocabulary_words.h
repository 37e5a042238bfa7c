// The words of each scriptable class, one builder a class, as the shared control vocabulary is
// filled with them (ui/script/legacy/script_classes.cpp calls them in a fixed order: the first
// registration of a word wins, so a word that several classes use keeps the number of the first).
// Each builder enters the class word with its class id, the interface word with its interface id,
// then its keys and value words.
#pragma once

#include <span>

#include "ground/types.h"

class cKWScriptVocab;

struct tKWScriptWord {
    const char* word;
    uint32 number;
};

// Enters the words in order; a word already present keeps its number.
void AddScriptWords(cKWScriptVocab& vocab, std::span<const tKWScriptWord> words);

void ControlVocabularyKWWinCommon(cKWScriptVocab& vocab);
void ControlVocabularyKWWinFlatRect(cKWScriptVocab& vocab);
void ControlVocabularyKWWinText(cKWScriptVocab& vocab);
void ControlVocabularyKWWinTextEdit(cKWScriptVocab& vocab);
void ControlVocabularyKWWinListBox(cKWScriptVocab& vocab);
void ControlVocabularyKWWinCombo(cKWScriptVocab& vocab);
void ControlVocabularyKWWinBtn(cKWScriptVocab& vocab);
void ControlVocabularyKWWinBMP(cKWScriptVocab& vocab);
void ControlVocabularyKWWinSlider(cKWScriptVocab& vocab);
void ControlVocabularyKWWinScrollbar(cKWScriptVocab& vocab);
void ControlVocabularyKWWinLineInput(cKWScriptVocab& vocab);
void ControlVocabularyKWWinOptGrp(cKWScriptVocab& vocab);
void ControlVocabularyKWWinSpinner(cKWScriptVocab& vocab);
void ControlVocabularyKWWinOutline(cKWScriptVocab& vocab);
void ControlVocabularyKWWinTextTicker(cKWScriptVocab& vocab);
void ControlVocabularyKWWinFileBrowser(cKWScriptVocab& vocab);
void ControlVocabularyKWWinTreeView(cKWScriptVocab& vocab);
void ControlVocabularyKWWinFolders(cKWScriptVocab& vocab);
void ControlVocabularyKWWinGrid(cKWScriptVocab& vocab);
void ControlVocabularyKWWinCustom(cKWScriptVocab& vocab);
void ControlVocabularyPQ3WinGen(cKWScriptVocab& vocab);
