// Day and month names of the languages, full and abbreviated, as UTF-8.
//
// Days run from 1 (Monday) to 7 (Sunday), months from 1 to 12. Each lookup returns null when the
// language has no such name or the day or month is out of range.
#pragma once

#include "ground/types.h"

const char* JNGetDayName(uint32 language, uint32 day);
const char* JNGetAbbrDayName(uint32 language, uint32 day);
const char* JNGetMonthName(uint32 language, uint32 month);
const char* JNGetAbbrMonthName(uint32 language, uint32 month);
