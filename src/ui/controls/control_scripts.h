// Joins every standard control that scripts know to the UI scripts (its interpreter and writer
// under its interface id). Called by KWRegisterControlClasses; joining again changes nothing.
#pragma once

void KWJoinControlScripts();
