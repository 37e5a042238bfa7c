// Thai presentation forms: Thai fonts hold shifted and lowered forms of the marks that stand above
// or below a consonant at private-use code points (U+F700 to U+F717); text drawn in Thai is
// rewritten to them so that marks clear tall consonants and each other. SARA AM (U+0E33) is first
// split into NIKHAHIT and SARA AA (U+0E4D U+0E32), the NIKHAHIT going before a tone mark that
// precedes it.
//
// The rewrite keeps, for every unit, the source character it came from (its start and end in the
// source text), so that counts of rewritten units turn back into source lengths.
#pragma once

#include <vector>

#include "ground/types.h"

namespace nKWThai {

// True when the units hold a character that has presentation forms (U+0E0D, U+0E31, U+0E33 to
// U+0E37, U+0E47 to U+0E4D).
bool NeedsPresentationForms(const uint16* units, uint32 count);

// Rewrites units in place (growing them where SARA AM splits); starts and ends hold the source
// range of each unit and are rewritten alongside.
void ApplyPresentationForms(std::vector<uint16>& units, std::vector<uint32>& starts,
                            std::vector<uint32>& ends);

// The positional forms alone, in place, over units that hold no SARA AM.
void ApplyPositionalForms(uint16* units, uint32 count);

} // namespace nKWThai
