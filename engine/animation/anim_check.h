#pragma once
// Internal consistency checks of the animation code: a failed check writes
// the source file and the expression to the console, and the caller then
// takes its safe path.

void anim_check_failed(const char* source, const char* expression);

#define ANIM_CHECK(source, cond, text) ((cond) ? true : (anim_check_failed(source, text), false))
