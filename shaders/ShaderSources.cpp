/*
 * Looks up an embedded text by exact file name with a linear scan; it returns null when no entry
 * matches.
 */
#include "shaders/ShaderSources.h"

namespace shaders {

const char* findText(std::span<const EmbeddedText> texts, std::string_view name) {
  for (const EmbeddedText& text : texts) {
    if (name == text.name) return text.text;
  }
  return nullptr;
}

}  // namespace shaders
