#pragma once
// The main window and its message queue.
//
// The window is a desktop-size full-screen window made with SDL_WINDOW_OPENGL;
// the game draws at the display mode's size (draw_width x draw_height) and
// the renderer scales that into the window. Every message, from SDL or posted
// by the program, is handed to the window's procedure by dispatch_message.

struct SDL_Window;

namespace plt {

struct Window;

enum class MessageKind {
  none,
  quit,          // the quit message: only ever returned by peek_message
  null_message,  // sent by the program; does nothing by itself
  close,         // the user (or SIGINT/SIGTERM) asks the window to close
  destroy,       // the window is going away
  size,          // width/height: the new client size (the display mode's size)
  focus_gained,
  focus_lost,
  paint,
};

struct Message {
  MessageKind kind = MessageKind::none;
  Window* window = nullptr;  // null: the main window
  int width = 0;
  int height = 0;
};

using WindowProc = void (*)(Window* window, const Message& message);

struct Window {
  SDL_Window* sdl = nullptr;  // null for a window made without a display (tests)
  WindowProc proc = nullptr;
  int width = 0;  // window size in pixels
  int height = 0;
  int draw_width = 0;  // the display mode the game draws at
  int draw_height = 0;
  bool visible = false;
  // Full screen as made: borderless over the desktop, the window manager
  // told before the first map (SDL's full-screen flag is not set).
  bool marked_fullscreen = false;
};

// SDL's video and events. False when there is no display.
bool init_video();
// SDL's video alone, on the X display named where one is (asked again for a
// while when the server turns the connection away).
bool start_sdl_video();
void shutdown_video();

// The desktop-size full-screen window (hidden until show_window). Null when
// it cannot be made.
Window* create_window(const char* title, int draw_width, int draw_height, WindowProc proc);
// A window with no SDL window behind it, for tests: messages still flow.
Window* create_headless_window(int draw_width, int draw_height, WindowProc proc);
// Between the desktop-size full-screen window and a window of the display
// mode's size centred on the desktop. False when the window cannot change
// (or has no SDL window behind it).
bool set_window_fullscreen(Window* window, bool fullscreen);
bool window_is_fullscreen(const Window* window);
// Shows the window and sends its procedure a size message.
void show_window(Window* window);
// What closing does (DestroyWindow): the window is hidden and its procedure
// gets the destroy message at once. The SDL window itself stays, so a GL
// context on it can still be released; destroy_window frees it at the end.
void close_window(Window* window);
void destroy_window(Window* window);

// The display's refresh rate in hertz; 60 when unknown, never 0.
int refresh_rate(const Window* window);
// Whether the display is in its vertical blank now, judged from the monotonic
// clock and the refresh rate (there is no raster status to read).
bool in_vertical_blank(const Window* window);

// The message queue. peek_message takes the next message: messages posted by
// the program first, then SDL's events, a close when SIGINT or SIGTERM came,
// and the quit message only once nothing else is waiting.
bool peek_message(Message* out);
void post_message(const Message& message);
void post_quit_message();
// Calls the window's procedure at once (SendMessage).
void send_message(Window* window, const Message& message);
// Hands a message taken by peek_message to the window it belongs to.
void dispatch_message(const Message& message);
// Drops every waiting message and the quit flag (tests).
void clear_messages();

}  // namespace plt
