#pragma once
// Program entry, the main window's procedure and the main loop.

#include <cstdint>

namespace plt {
struct Window;
struct Message;
}  // namespace plt

// Drains the message queue; true when the quit message was taken.
bool pump_messages();

// The main window's procedure.
void wnd_proc(plt::Window* window, const plt::Message& message);

// The main loop: runs until the Engine quit flag is 1.
void run_main_loop();

// The game's quit request: no game frame runs after the current one, and the
// main loop ends at its next pass.
void request_quit();
// A quit request after which the program's exit status is `status`.
void end_program(int status);

// Counts rising edges of the display's vertical blank.
void count_vertical_blanks();
std::uint32_t vertical_blank_count();

// The program: window, engine, game, main loop, shutdown. Returns 0, or the
// status given to end_program.
int program_main(int argc, char** argv);
