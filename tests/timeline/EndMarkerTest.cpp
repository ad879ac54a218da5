#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "timeline/Timeline.h"

namespace timeline {
namespace {

// Status a child uses to show that render returned instead of ending the process.
constexpr int kReturned = 42;

struct EndMarkerCase {
  const char* name;
  float localTime;
  float showTime;
  int status;  // the child's exit status
};

std::ostream& operator<<(std::ostream& out, const EndMarkerCase& c) { return out << c.name; }

class EndMarker : public testing::TestWithParam<EndMarkerCase> {};

// Each call runs in a child process: ending the test process with status 0
// would look like a pass.
TEST_P(EndMarker, EndsTheProcessOnlyAwayFromShowTimeZero) {
  const EndMarkerCase& c = GetParam();
  EXPECT_EXIT(
      {
        EndMarkerScene scene;
        scene.render(c.localTime, c.showTime);
        std::_Exit(kReturned);
      },
      testing::ExitedWithCode(c.status), "");
}

const EndMarkerCase kCases[] = {
    {"WarmUpRenderReturns", 0.0f, 0.0f, kReturned},
    {"NegativeZeroCountsAsZero", 3.0f, -0.0f, kReturned},
    {"FirstFrameEndsWithStatusZero", 2.0f, 0.001f, 0},
    {"NegativeShowTimeEnds", 0.0f, -1.0f, 0},
    {"NaNShowTimeEnds", 0.0f, std::numeric_limits<float>::quiet_NaN(), 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, EndMarker, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace timeline
