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

// Counts rising edges of the display's vertical blank.
void count_vertical_blanks();
std::uint32_t vertical_blank_count();

// The program: window, engine, game, main loop, shutdown. Returns 0.
int program_main(int argc, char** argv);
