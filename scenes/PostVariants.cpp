/*
 * Gives each listed post program a variant with its steady values compiled in as constants, and
 * points the graph's nodes at it. The first call samples the whole show into one SeenValue per
 * fixable value. Every call then unites those values with the store's current ones, so a value
 * later pinned to something else turns Varies. The variants are rebuilt only when some value
 * changed, and then each node running a listed program, or a variant of it, is switched to the
 * chosen variant.
 */
#include "scenes/PostVariants.h"

#include <string>

namespace scenes {

void PostVariants::apply(gpu::RenderGraph& post, gpu::ProgramLibrary& programs, timeline::Timeline& timeline,
                         const timeline::ParameterStore& store) {
  bool changed = false;
  if (!sampled_) {
    for (size_t i = 0; i < kPostFixableCount; ++i) {
      values_[i] = seenValue(programs, kPostFixableValues[i].program, kPostFixableValues[i].location, store);
    }
    forEachShowSample(timeline, store, [&](const timeline::ParameterStore& sample) {
      for (size_t i = 0; i < kPostFixableCount; ++i) {
        const PostFixableValue& fixable = kPostFixableValues[i];
        values_[i] = values_[i].unitedWith(seenValue(programs, fixable.program, fixable.location, sample));
      }
    });
    // Sampling happens once; `changed` forces the first call to fill `chosen_` before any node
    // reads it.
    sampled_ = true;
    changed = true;
  }
  for (size_t i = 0; i < kPostFixableCount; ++i) {
    const PostFixableValue& fixable = kPostFixableValues[i];
    const SeenValue united = values_[i].unitedWith(seenValue(programs, fixable.program, fixable.location, store));
    // The union is either the old value or Varies, so a change can only widen a value toward
    // Varies.
    if (!(united == values_[i])) {
      values_[i] = united;
      changed = true;
    }
  }
  for (size_t n = 0; n < std::size(kPostNodeVariants); ++n) {
    const PostNodeVariant& node = kPostNodeVariants[n];
    if (changed) {
      std::string defines = node.defines;
      for (size_t i = 0; i < kPostFixableCount; ++i) {
        if (kPostFixableValues[i].program == node.program) {
          defines += fixedValueDefine(kPostFixableValues[i].name, values_[i]);
        }
      }
      chosen_[n] = programs.variant(node.program, defines);
    }
    for (int index = 1; index < post.nodeCount(); ++index) {
      const int running = post.node(index).programIndex();
      // tableProgram maps a variant back to its base program, so nodes already switched earlier
      // are matched and updated too.
      if (programs.tableProgram(running) == node.program) post.setNodeProgram({index}, chosen_[n]);
    }
  }
}

}  // namespace scenes
