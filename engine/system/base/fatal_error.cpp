/*
 * Sends the message to the console first, then shows it in a box and ends the process through
 * std::exit.
 */
#include "engine/system/base/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "engine/platform/console.h"
#include "engine/platform/message_box.h"
#include "engine/system/base/engine.h"

void fatal_error(const char* source, int line, const char* message) {
  // Passing null to %s is undefined, so null becomes empty text.
  if (!source) source = "";
  if (!message) message = "";
  plt::console_write(message);
  char text[1024];
  // Text beyond 1023 characters is cut in the box only; the console has had the whole message.
  std::snprintf(text, sizeof text, "Fatal Error: file: %s, line: %d, \n\n%s\n", source, line, message);
  plt::message_box(main_window, text, "Fernwick Info", plt::MessageBoxKind::error);
  std::exit(-1);
}
