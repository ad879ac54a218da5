/*
 * Counts live textures, framebuffers, buffers and programs. For each kind it creates one fresh
 * name, asks the matching glIs* query about every name from 1 up to that name plus kNameMargin,
 * and then deletes the fresh name again. The three queries that are not in the show's entry-point
 * table are looked up once through SDL and kept in function statics. A missing one is passed to
 * platform::fatalError.
 */
#include "tools/soak/GlObjects.h"

#include <SDL.h>

#include "platform/GlEntryPoints.h"
#include "platform/Process.h"

namespace soak {

namespace {

using IsObject = GLboolean(APIENTRY*)(GLuint);

IsObject resolve(const char* name) {
  // Not in the show's entry-point table: nothing in the show asks.
  auto found = reinterpret_cast<IsObject>(SDL_GL_GetProcAddress(name));
  if (found == nullptr) platform::fatalError(std::string("missing OpenGL entry point ") + name);
  return found;
}

int64_t countNames(IsObject isObject, GLuint fresh) {
  int64_t count = 0;
  // Example: a fresh name of 200 scans names 1 to 4295. The fresh name itself is skipped, so the
  // probe object is never counted.
  const GLuint bound = fresh + kNameMargin;
  for (GLuint name = 1; name < bound; ++name) {
    if (name != fresh && isObject(name) == GL_TRUE) ++count;
  }
  return count;
}

}  // namespace

GlObjectCounts countGlObjects() {
  static const IsObject isBuffer = resolve("glIsBuffer");
  static const IsObject isFramebuffer = resolve("glIsFramebuffer");
  static const IsObject isProgram = resolve("glIsProgram");
  GlObjectCounts counts;
  GLuint fresh = 0;

  glGenTextures(1, &fresh);
  counts.textures = countNames(glIsTexture, fresh);
  glDeleteTextures(1, &fresh);

  gl::GenFramebuffers(1, &fresh);
  counts.framebuffers = countNames(isFramebuffer, fresh);
  gl::DeleteFramebuffers(1, &fresh);

  gl::GenBuffers(1, &fresh);
  counts.buffers = countNames(isBuffer, fresh);
  gl::DeleteBuffers(1, &fresh);

  // Programs share their names with shaders.
  fresh = gl::CreateProgram();
  counts.programs = countNames(isProgram, fresh);
  gl::DeleteProgram(fresh);
  return counts;
}

}  // namespace soak
