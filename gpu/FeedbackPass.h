// A full-size pass that keeps two history textures across frames and hands
// its program what temporal reprojection needs: both cameras, the projection
// and the frame counter. The history written in one run is read in the next.
#pragma once

#include <GL/gl.h>

#include "gpu/PassNode.h"
#include "gpu/ShowPrograms.h"

namespace gpu {

inline constexpr int kFeedbackProgram = program::feedbackCopy;

class FeedbackPass : public PassNode {
 public:
  // Two outputs at the screen size; both histories made there and cleared.
  explicit FeedbackPass(PassContext& context);

  void execute(float time, int nodeIndex) override;
  std::vector<int> programsDrawn() const override { return {kFeedbackProgram}; }
  // Resizes the node's own target as every node does, and re-creates both
  // histories at the new size, cleared.
  void resize(int width, int height) override;

  // The history the next run writes, and the one it reads on unit 1.
  GLuint writtenHistory() const { return history_[0]; }
  GLuint readHistory() const { return history_[1]; }

 private:
  void clearHistories(int width, int height, bool firstTime);

  PassContext& context_;
  GLuint history_[2] = {0, 0};
};

}  // namespace gpu
