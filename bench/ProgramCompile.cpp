// What the driver needs to make the show's programs ready to draw: each of
// the 37 programs of the table compiled, linked and drawn once into a 1 x 1
// target, so that a renderer that compiles at the first draw (llvmpipe) has
// done so. Run it with the driver's shader cache off
// (MESA_SHADER_CACHE_DISABLE=true) for the cold cost the show's start-up is
// measured against; tools/bench/startup.sh does. Reports the total and the
// slowest program as counters.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <memory>

#include "gpu/ProgramLibrary.h"
#include "gpu/ProgramTable.h"
#include "gpu/RenderTarget.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "tests/support/GlTest.h"

namespace {

void BM_CompileLinkAndFirstDrawOfEveryProgram(benchmark::State& state) {
  testsupport::ensureGlContext();
  auto target = gpu::createRenderTarget(1, 1, 4, true);
  GLuint vertexArray = 0;
  gl::GenVertexArrays(1, &vertexArray);
  const gpu::ProgramSet set = gpu::showProgramSet();
  for (auto _ : state) {
    gpu::ProgramLibrary programs(set);
    double slowest = 0.0;
    int slowestProgram = -1;
    target->beginTarget();
    glViewport(0, 0, 1, 1);
    for (int program = 0; program < gpu::kProgramCount; ++program) {
      const auto start = std::chrono::steady_clock::now();
      platform::orExit(programs.buildProgram(program));
      programs.useProgram(program);
      // Programs with a geometry stage take points; the others a rectangle.
      if ((set.programs[static_cast<size_t>(program)].stageMask & 0x08) != 0) {
        gl::BindVertexArray(vertexArray);
        glDrawArrays(GL_POINTS, 0, 1);
        gl::BindVertexArray(0);
      } else {
        glRecti(-1, -1, 1, 1);
      }
      glFinish();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (seconds > slowest) {
        slowest = seconds;
        slowestProgram = program;
      }
    }
    gl::UseProgram(0);
    target->endTarget();
    state.counters["slowest_s"] = slowest;
    state.counters["slowest_program"] = slowestProgram;
  }
}
BENCHMARK(BM_CompileLinkAndFirstDrawOfEveryProgram)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
