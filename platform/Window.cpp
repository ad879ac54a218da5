#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Events.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"

// After the show's headers: Xlib's macros (None, Status, ...) reach no further.
#include <GL/glx.h>

namespace platform {

namespace {

SDL_Window* showWindow = nullptr;
SDL_GLContext showContext = nullptr;
PictureSize picture{};
GLuint offscreenFramebuffer = 0;
GLuint offscreenColour = 0;

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

void setContextAttributes(int depthBits) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

bool displayCanSwitchModes() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "wayland") != 0;
}

SDL_Window* createWindow(const WindowOptions& options) {
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.windowed) {
    // Hidden, and at the screen size until the picture's size is known to
    // suit the context: a window larger than the X server allows would fail
    // here, before that could be told.
    return SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                            kScreenHeight, flags | SDL_WINDOW_HIDDEN);
  }
  if (options.hidden) {
    flags |= SDL_WINDOW_HIDDEN;
    return SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth,
                            kScreenHeight, flags);
  }
  if (displayCanSwitchModes()) {
    SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kScreenWidth, kScreenHeight, flags | SDL_WINDOW_FULLSCREEN);
    if (window != nullptr) {
      SDL_DisplayMode wanted{};
      wanted.w = kScreenWidth;
      wanted.h = kScreenHeight;
      SDL_DisplayMode closest{};
      if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(window), &wanted, &closest) != nullptr &&
          closest.w == kScreenWidth && closest.h == kScreenHeight) {
        SDL_SetWindowDisplayMode(window, &closest);
        return window;
      }
      SDL_DestroyWindow(window);
    }
  }
  return SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth,
                          kScreenHeight, flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
}

WindowSystem currentWindowSystem() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0 ? WindowSystem::Glx : WindowSystem::Egl;
}

// The picture cannot be the back buffer: draw it offscreen, present it scaled.
Result<void> createOffscreenPicture() {
  glGenTextures(1, &offscreenColour);
  glBindTexture(GL_TEXTURE_2D, offscreenColour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLuint depth = 0;
  gl::GenRenderbuffers(1, &depth);
  gl::BindRenderbuffer(GL_RENDERBUFFER, depth);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, picture.width, picture.height);
  gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
  gl::GenFramebuffers(1, &offscreenFramebuffer);
  gl::BindFramebuffer(GL_FRAMEBUFFER, offscreenFramebuffer);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenColour, 0);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    return Error{"the offscreen " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                 " picture framebuffer is incomplete"};
  }
  glViewport(0, 0, picture.width, picture.height);
  return {};
}

// The size of the window's drawable as the window system has it. SDL reports
// the size it asked for: a fullscreen window that no window manager enlarged
// is, to SDL, as large as the desktop. Under GLX the X server is asked.
void drawableSize(int& width, int& height) {
  SDL_GL_GetDrawableSize(showWindow, &width, &height);
  if (currentWindowSystem() != WindowSystem::Glx) return;
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (display == nullptr || drawable == 0) return;
  unsigned int x11Width = 0;
  unsigned int x11Height = 0;
  glXQueryDrawable(display, drawable, GLX_WIDTH, &x11Width);
  glXQueryDrawable(display, drawable, GLX_HEIGHT, &x11Height);
  if (x11Width == 0 || x11Height == 0) return;
  width = static_cast<int>(x11Width);
  height = static_cast<int>(x11Height);
}

// Draws the offscreen picture into the window, scaled to fit, with black bars.
void presentOffscreenPicture() {
  // Read every frame: the window manager may still be settling the window's
  // size, and a fullscreen request may never have been granted.
  int drawableWidth = picture.width;
  int drawableHeight = picture.height;
  drawableSize(drawableWidth, drawableHeight);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  gl::UseProgram(0);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const double scale = std::min(static_cast<double>(drawableWidth) / picture.width,
                                static_cast<double>(drawableHeight) / picture.height);
  const int width = static_cast<int>(picture.width * scale);
  const int height = static_cast<int>(picture.height * scale);
  glViewport((drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  gl::ActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, offscreenColour);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopAttrib();
  SDL_GL_SwapWindow(showWindow);
  gl::BindFramebuffer(GL_FRAMEBUFFER, offscreenFramebuffer);
  gl::UseProgram(static_cast<GLuint>(program));
}

}  // namespace

std::string pictureSizeFault(PictureSize size) {
  GLint texture = 0;
  GLint renderbuffer = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  const std::string wanted = std::to_string(size.width) + "x" + std::to_string(size.height);
  const int largest = std::min(texture, renderbuffer);
  if (size.width > largest || size.height > largest) {
    return "the render size " + wanted + " is larger than this OpenGL context's largest texture (" +
           std::to_string(largest) + "x" + std::to_string(largest) + ")";
  }
  if (size.width > viewport[0] || size.height > viewport[1]) {
    return "the render size " + wanted + " is larger than this OpenGL context's largest viewport (" +
           std::to_string(viewport[0]) + "x" + std::to_string(viewport[1]) + ")";
  }
  return {};
}

PictureSize pictureSize() { return picture; }

Result<void> openShowWindow(const WindowOptions& options) {
  picture = options.picture;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Error{sdlError("no video device")};
  // Before the display may switch modes: from here on a signal ends the show
  // through endProcess, which puts the desktop's mode back.
  if (!options.hidden) watchForQuit();
  for (int depthBits : {32, 24}) {
    setContextAttributes(depthBits);
    showWindow = createWindow(options);
    if (showWindow == nullptr) continue;
    showContext = SDL_GL_CreateContext(showWindow);
    if (showContext != nullptr) break;
    SDL_DestroyWindow(showWindow);
    showWindow = nullptr;
  }
  if (showWindow == nullptr) return Error{sdlError("no window with an OpenGL 4.3 compatibility context")};
  if (showContext == nullptr) return Error{sdlError("no OpenGL 4.3 compatibility context")};
  setEndHook(closeShowWindow);
  if (!options.windowed) SDL_ShowCursor(SDL_DISABLE);
  if (SDL_GL_MakeCurrent(showWindow, showContext) != 0) {
    return Error{sdlError("cannot make the OpenGL context current")};
  }

  const std::string missing = loadGlEntryPoints(
      [](const char* name) { return SDL_GL_GetProcAddress(name); }, currentWindowSystem());
  if (!missing.empty()) return Error{"missing OpenGL entry point " + missing};
  const std::string unsuitable = checkGlContext();
  if (!unsuitable.empty()) return Error{unsuitable};
  if (std::string fault = pictureSizeFault(picture); !fault.empty()) return Error{.what = fault, .badArgument = true};

  if (options.windowed) SDL_SetWindowSize(showWindow, picture.width, picture.height);
  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GL_GetDrawableSize(showWindow, &drawableWidth, &drawableHeight);
  // A normal window is drawn offscreen too: the window manager may give it
  // another size than asked, now or later.
  if (options.offscreen || options.windowed || drawableWidth != picture.width || drawableHeight != picture.height) {
    if (Result<void> made = createOffscreenPicture(); !made) return made;
  }
  if (!options.hidden) SDL_ShowWindow(showWindow);
  return {};
}

void closeShowWindow() {
  if (showWindow == nullptr) return;
  // Leaving fullscreen puts the desktop's mode back. Destroying the window
  // would first wait for the GPU to finish the work queued in its context,
  // seconds on a software renderer; the window goes with the process.
  SDL_SetWindowFullscreen(showWindow, 0);
  showWindow = nullptr;
}

GLuint screenFramebuffer() { return offscreenFramebuffer; }

void requestAdaptiveSwapInterval() {
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

void presentFrame() {
  if (offscreenFramebuffer != 0) {
    presentOffscreenPicture();
    return;
  }
  SDL_GL_SwapWindow(showWindow);
}

}  // namespace platform
