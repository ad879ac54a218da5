// The GLSL texts under tests/gpu/shaders, embedded like the show's own.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "shaders/ShaderSources.h"

namespace testshaders {

std::span<const shaders::EmbeddedText> embeddedTexts();

// The named test text ("values.frag"); fails the test when it is missing.
inline const char* text(const char* name) {
  const char* found = shaders::findText(embeddedTexts(), name);
  EXPECT_NE(found, nullptr) << name << " is not embedded";
  return found;
}

}  // namespace testshaders
