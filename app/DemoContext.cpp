#include "app/DemoContext.h"

namespace app {

DemoContext& demoContext() {
  // Deliberately leaked: the process ends without tearing the show down.
  static DemoContext* context = new DemoContext();
  return *context;
}

}  // namespace app
