// The soak's count of live GL objects on the show's context: an object counts
// from its first binding (or creation, for programs) until it is deleted.
#include <gtest/gtest.h>

#include <functional>

#include "platform/GlEntryPoints.h"
#include "tests/support/GlTest.h"
#include "tools/soak/GlObjects.h"

namespace {

// The fixture supplies a current GL context for the counts.
class SoakGlObjectsTest : public testsupport::GlTest {};

TEST_F(SoakGlObjectsTest, CountsEachKindFromBindingToDeletion) {
  struct Kind {
    const char* name;
    // Selects the field of the counts this kind should raise, so one loop checks all four kinds.
    int64_t soak::GlObjectCounts::*count;
    std::function<GLuint()> make;  // a bound or created object
    std::function<void(GLuint)> drop;
  };
  const Kind kinds[] = {
      {"texture", &soak::GlObjectCounts::textures,
       [] {
         GLuint name = 0;
         glGenTextures(1, &name);
         // Binding once is what makes the name count; it is unbound at once so the next kind
         // starts from a clean binding.
         glBindTexture(GL_TEXTURE_2D, name);
         glBindTexture(GL_TEXTURE_2D, 0);
         return name;
       },
       [](GLuint name) { glDeleteTextures(1, &name); }},
      {"framebuffer", &soak::GlObjectCounts::framebuffers,
       [] {
         GLuint name = 0;
         gl::GenFramebuffers(1, &name);
         gl::BindFramebuffer(GL_FRAMEBUFFER, name);
         gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
         return name;
       },
       [](GLuint name) { gl::DeleteFramebuffers(1, &name); }},
      {"buffer", &soak::GlObjectCounts::buffers,
       [] {
         GLuint name = 0;
         gl::GenBuffers(1, &name);
         gl::BindBuffer(GL_ARRAY_BUFFER, name);
         gl::BindBuffer(GL_ARRAY_BUFFER, 0);
         return name;
       },
       [](GLuint name) { gl::DeleteBuffers(1, &name); }},
      {"program", &soak::GlObjectCounts::programs, [] { return gl::CreateProgram(); },
       [](GLuint name) { gl::DeleteProgram(name); }},
  };
  for (const Kind& kind : kinds) {
    const soak::GlObjectCounts before = soak::countGlObjects();
    const GLuint first = kind.make();
    const GLuint second = kind.make();
    soak::GlObjectCounts expected = before;
    // Two more of this kind and no change to any other field, since the whole struct is compared.
    expected.*kind.count += 2;
    EXPECT_EQ(soak::countGlObjects(), expected) << kind.name;
    kind.drop(first);
    kind.drop(second);
    // Deleting both objects must bring every count back to where it started.
    EXPECT_EQ(soak::countGlObjects(), before) << kind.name;
  }
  // A texture name never bound is no object yet.
  const int64_t textures = soak::countGlObjects().textures;
  GLuint unbound = 0;
  // Generated but never bound, so the texture count must stay the same.
  glGenTextures(1, &unbound);
  EXPECT_EQ(soak::countGlObjects().textures, textures);
  glDeleteTextures(1, &unbound);
}

}  // namespace
