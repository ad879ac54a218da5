/*
 * Keeps the screen size in one file-scope value that screenSize reads and setScreenSize
 * overwrites, with no locking.
 */
#include "gpu/ScreenSize.h"

#include "platform/Window.h"

namespace gpu {

namespace {
ScreenSize currentScreenSize{platform::kScreenWidth, platform::kScreenHeight};
}  // namespace

ScreenSize screenSize() { return currentScreenSize; }

void setScreenSize(ScreenSize size) { currentScreenSize = size; }

}  // namespace gpu
