/*
 * Builds the name list for the entry-point table and fills the table through a resolver. Slots 0
 * to 2 take the window system's names, chosen by WindowSystem. Slots 3 and up take the names
 * generated from SHOW_GL_ENTRY_POINTS, each prefixed with "gl". loadGlEntryPoints walks the slots
 * in order, and checkGlContext then checks the version and profile of the current context.
 */
#include "platform/GlEntryPoints.h"

#include <cstdio>

namespace platform {

std::array<void*, kGlEntryPointCount> glEntryPoints{};

namespace {

constexpr std::array<const char*, 3> kGlxNames{"glXCreateContextAttribsARB", "glXChooseFBConfig",
                                               "glXSwapIntervalEXT"};
constexpr std::array<const char*, 3> kEglNames{"eglCreateContext", "eglChooseConfig", "eglSwapInterval"};

#define SHOW_GL_NAME(slot, name, type) "gl" #name,
constexpr std::array<const char*, kGlEntryPointCount - 3> kGlNames{SHOW_GL_ENTRY_POINTS(SHOW_GL_NAME)};
#undef SHOW_GL_NAME

#define SHOW_GL_SLOT(slot, name, type) slot,
constexpr std::array<int, kGlEntryPointCount - 3> kGlSlots{SHOW_GL_ENTRY_POINTS(SHOW_GL_SLOT)};
#undef SHOW_GL_SLOT

// Checks at compile time that the macro list's slot numbers run 3, 4, 5 and so on without gaps, so
// that kGlNames[slot - 3] is that slot's name.
constexpr bool slotsInOrder() {
  for (int i = 0; i < kGlEntryPointCount - 3; ++i) {
    if (kGlSlots[i] != i + 3) return false;
  }
  return true;
}
static_assert(slotsInOrder(), "the entry-point list must name slots 3 to 112 in order");

}  // namespace

const std::array<const char*, 3>& windowSystemEntryPointNames(WindowSystem system) {
  return system == WindowSystem::Glx ? kGlxNames : kEglNames;
}

std::string_view glEntryPointName(int slot, WindowSystem system) {
  if (slot < 3) return windowSystemEntryPointNames(system)[slot];
  return kGlNames[slot - 3];
}

std::string loadGlEntryPoints(const GlResolver& resolve, WindowSystem system) {
  for (int slot = 0; slot < kGlEntryPointCount; ++slot) {
    const std::string name(glEntryPointName(slot, system));
    void* address = resolve(name.c_str());
    // On a miss, the slots before it hold their new addresses and the rest keep what they held.
    if (address == nullptr) return name;
    glEntryPoints[slot] = address;
  }
  return {};
}

std::string checkGlContext() {
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  char reason[160];
  // For example, 4.2 and 3.3 are refused, while 4.3 and 5.0 pass.
  if (major < 4 || (major == 4 && minor < 3)) {
    std::snprintf(reason, sizeof reason, "the context offers OpenGL %d.%d, the show needs 4.3", major, minor);
    return reason;
  }
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  if ((profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) == 0) {
    std::snprintf(reason, sizeof reason, "the OpenGL %d.%d context lacks the compatibility profile (mask 0x%x)",
                  major, minor, static_cast<unsigned>(profile));
    return reason;
  }
  return {};
}

}  // namespace platform
