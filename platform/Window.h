// The show window and its OpenGL context, on SDL2.
//
// The show draws one picture, 1280 x 720 unless asked for another size. Where
// the display can switch to the 1280 x 720 mode and the picture has that size,
// the picture is the window's own back buffer; otherwise (Wayland, a desktop
// without the mode, another picture size, a normal window) the picture is
// drawn into an offscreen framebuffer that `presentFrame` scales to fit with
// black bars into the window's real drawable (where the fullscreen request
// was not granted, the window as it is). Code that draws "to the screen" binds
// `screenFramebuffer()` instead of 0, sizes itself by `pictureSize()` and
// never needs to know which case it is in.
#pragma once

#include <GL/gl.h>

#include <string>

#include "platform/Result.h"

namespace platform {

// The display mode the show asks for, and the picture's size by default.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 720;
inline constexpr const char* kWindowTitle = "watched best in VOVAVI";

struct PictureSize {
  int width = kScreenWidth;
  int height = kScreenHeight;
  bool operator==(const PictureSize&) const = default;
};

struct WindowOptions {
  // A hidden, windowed 1280 x 720 window: the same context, for tests.
  bool hidden = false;
  // Draw the picture into the offscreen framebuffer even where the window's
  // back buffer could hold it, so it can be read back whole (frame capture).
  bool offscreen = false;
  // A normal window of the picture's size instead of fullscreen: no mode
  // switch.
  bool windowed = false;
  // The size the show renders at.
  PictureSize picture{};
};

// Opens the window, creates a double-buffered RGBA context with a depth buffer
// and no stencil (OpenGL 4.3, compatibility profile), makes it current, loads
// the entry-point table and checks the context. A failure comes back as an
// error naming what failed; a picture larger than the context's textures or
// viewports is one with `badArgument` set, the window then closed to drawing.
Result<void> openShowWindow(const WindowOptions& options = {});

// The picture's size as opened (1280 x 720 before the window opens).
PictureSize pictureSize();

// Why a picture of this size cannot be drawn with the current context (larger
// than its largest texture, renderbuffer or viewport), or empty.
std::string pictureSizeFault(PictureSize size);

// Closes the window and SDL's video, which puts back the desktop's display
// mode where the show switched it. Nothing else is torn down: the process
// ends right after (endProcess calls this).
void closeShowWindow();

// The framebuffer that holds the picture: 0 when the window's back buffer is
// that picture, else the offscreen framebuffer presented scaled.
GLuint screenFramebuffer();

// Asks for adaptive vertical sync (swap interval -1), or plain vsync (1) when
// the driver refuses it.
void requestAdaptiveSwapInterval();

// Shows the picture: one buffer swap.
void presentFrame();

}  // namespace platform
