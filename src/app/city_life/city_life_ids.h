// The messages and dialogs of the city's life cycle, and the records the application keeps in a
// saved city.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"

class cIVX9City;

// City messages on message server 2 (the city in void 1 and as the message's object).
inline constexpr uint32 kVX9MsgCityPreInit = 0x26D31EC0;        // before the city's Init; data 2: 1 new, 0 loaded
inline constexpr uint32 kVX9MsgCityInited = 0x26D31EC1;         // after the city's Init; data 2 as above
inline constexpr uint32 kVX9MsgCityShuttingDown = 0x26D31EC2;   // before the city's Shutdown
inline constexpr uint32 kVX9MsgCityShutDown = 0x26D31EC3;       // posted after it
inline constexpr uint32 kVX9MsgCityPostInit1 = 0x2B96B3EA;
inline constexpr uint32 kVX9MsgCityPostInit2 = 0xAB96B05F;
inline constexpr uint32 kVX9MsgCityReady = 0xEA8AE29A;

// Save and load messages, sent while the file is open: void 1 the segment, void 2 the temporary (or
// loaded) path, void 3 the final path, data 4 the save flag.
inline constexpr uint32 kVX9MsgLoadBegin = 0x26C63340;
inline constexpr uint32 kVX9MsgLoadRead = 0x26C63341;
inline constexpr uint32 kVX9MsgLoadDone = 0x26C63342;
inline constexpr uint32 kVX9MsgSaveBegin = 0x26C63343;
inline constexpr uint32 kVX9MsgSaveRecordsWritten = 0x26C63344;
inline constexpr uint32 kVX9MsgSaveRecordsDone = 0x26C63345;
inline constexpr uint32 kVX9MsgSaveBegun = 0x26C63346;

// Records of the application in a saved city.
inline constexpr cKWPersistResourceKey kVX9ModuleVersionKey{0x0B7D45E0, 0x0B7D45E1, 0x0B7D45E2};
inline constexpr uint16 kVX9ModuleVersionRecordVersion = 3;
inline constexpr cKWPersistResourceKey kVX9AppRecordKey{0x49DD6F4C, 0x49DD6F4E, 1};
inline constexpr uint16 kVX9AppRecordStreamVersion = 1;
inline constexpr uint16 kVX9AppRecordVersion = 2;

// Scripted dialogs (script id, window id) and the answers the requests compare.
inline constexpr uint32 kVX9DialogSaveBeforeQuit = 0x0A55161D;
inline constexpr uint32 kVX9DialogSaveBeforeRegion = 0x6A553AA4;
inline constexpr uint32 kVX9DialogSaveDisabled = 0x4A89B3F2;
inline constexpr uint32 kVX9DialogQuitFromRegion = 0x4A551B4C;
inline constexpr uint32 kVX9DialogWindow = 0xAA921F4F;
inline constexpr uint32 kVX9DialogSaveDisabledWindow = 0x2A96ED21;
inline constexpr uint32 kVX9AnswerSave = 0x8A921F5B;
inline constexpr uint32 kVX9AnswerDontSave = 0x8A921F65;
inline constexpr uint32 kVX9AnswerCancelQuit = 0x8A921F70;
inline constexpr uint32 kVX9AnswerLeaveWithoutSaving = 0xEA57DA59;

// Texts of group 0x6A231EAA for the notices and the question.
inline constexpr uint32 kVX9LifeCycleTextGroup = 0x6A231EAA;
inline constexpr uint32 kVX9TextLoadFailedTitle = 0xCA56CE8C;
inline constexpr uint32 kVX9TextLoadFailed = 0x4A56CEA6;
inline constexpr uint32 kVX9TextSaveTitle = 0x2A56CDA8;
inline constexpr uint32 kVX9TextCloseQuestion = 0x2A56CD9B;
inline constexpr uint32 kVX9TextSaveDisabledTitle = 0xAA666AFD;
inline constexpr uint32 kVX9TextSaveDisabled = 0xCA666B15;
inline constexpr uint32 kVX9TextSaveFailed = 0x4A56CE71;
inline constexpr uint32 kVX9TextSaved = 0x2A56CE36;
// What a quit does once its save failed: it stays, and the next one saves once more and quits
// either way, or asks; a quit that came after a failed one quits without the city.
inline constexpr uint32 kVX9TextQuitSaveFailedStays = 0x8A56CE7A;
inline constexpr uint32 kVX9TextQuitSaveFailedAsks = 0x8A56CE7B;
inline constexpr uint32 kVX9TextQuitSaveFailedGoesOn = 0x8A56CE7C;

// The new-city dialog and its terrain buttons.
inline constexpr uint32 kVX9NewCityDialogWindow = 0x27DF05BE;
inline constexpr uint32 kVX9ControlNotification = 0x287259F6;
inline constexpr uint32 kVX9NewCityImportTerrain = 0x30;
inline constexpr uint32 kVX9NewCityClose = 0x20;

// A new city object made through the object model (one reference), or null when its class cannot
// be made.
cIVX9City* VX9CreateCityObject();
