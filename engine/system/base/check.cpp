/*
 * Reports and returns without aborting, so the caller must deal with the failure itself.
 */
#include "engine/system/base/check.h"

#include "engine/platform/console.h"

void check_failed(const char* source, const char* expression) {
  plt::console_printf("Assertion failed: %s, file %s\n", expression, source);
}
