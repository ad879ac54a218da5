// The show window and its OpenGL context, on SDL2.
//
// The show draws one 1280 x 720 picture. Where the display can switch to that
// mode the picture is the window's own back buffer; where it cannot (Wayland,
// a desktop without the mode) the window covers the desktop and the picture is
// drawn into an offscreen framebuffer that `presentFrame` scales to fit with
// black bars into the window's real drawable (where the fullscreen request
// was not granted, the window as it is). Code that draws "to the screen" binds
// `screenFramebuffer()` instead of 0 and never needs to know which case it is
// in.
#pragma once

#include <GL/gl.h>

namespace platform {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 720;
inline constexpr const char* kWindowTitle = "watched best in VOVAVI";

struct WindowOptions {
  // A hidden, windowed 1280 x 720 window: the same context, for tests.
  bool hidden = false;
  // Draw the picture into the offscreen framebuffer even where the window's
  // back buffer could hold it, so it can be read back whole (frame capture).
  bool offscreen = false;
};

// Opens the window, creates a double-buffered RGBA context with a depth buffer
// and no stencil (OpenGL 4.3, compatibility profile), makes it current, loads
// the entry-point table and checks the context. Any failure is fatal.
void openShowWindow(const WindowOptions& options = {});

// Closes the window and SDL's video, which puts back the desktop's display
// mode where the show switched it. Nothing else is torn down: the process
// ends right after (endProcess calls this).
void closeShowWindow();

// The framebuffer that holds the 1280 x 720 picture: 0 when the window's back
// buffer is that picture, else the offscreen framebuffer presented scaled.
GLuint screenFramebuffer();

// Asks for adaptive vertical sync (swap interval -1), or plain vsync (1) when
// the driver refuses it.
void requestAdaptiveSwapInterval();

// Shows the picture: one buffer swap.
void presentFrame();

}  // namespace platform
