#include "props/rules/vx9_register_rules_classes.h"

#include "framework/object/game_directors.h"
#include "props/rules/file_parser.h"

bool VX9RegisterRulesClasses() {
    return GetVX9ResourceLibCOMDirector()->ReplaceCls(KWCOM_nVXRes_cFileParserCLSID(),
                                                      &KWCOM_nVXRes_CreatecFileParser);
}
