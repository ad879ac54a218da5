/*
 * Tests the table of GL entry-point names and the loader that resolves them through a supplied
 * resolver. The names are resolved in slot order into the global glEntryPoints, with the names in
 * some slots depending on the window system. A test resolver answers every name except one and
 * records each request, so the tests can check both the order of lookups and where the loading
 * stops.
 */
#include "platform/GlEntryPoints.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using platform::kGlEntryPointCount;
using platform::WindowSystem;

// A resolver that knows every name but one and records what it was asked.
struct ResolverWithout {
  std::string missing;
  std::vector<std::string> asked;
  platform::GlResolver resolver() {
    // The lambda captures this, so the ResolverWithout must outlive the returned resolver. Found
    // names get the address of one shared static int, which is never null.
    return [this](const char* name) -> void* {
      asked.emplace_back(name);
      static int anything;
      return missing == name ? nullptr : &anything;
    };
  }
};

TEST(GlEntryPoints, TableNamesEverySlotOnceInOrder) {
  std::set<std::string> names;
  for (int slot = 0; slot < kGlEntryPointCount; ++slot) {
    names.insert(std::string(platform::glEntryPointName(slot, WindowSystem::Glx)));
  }
  // Equal sizes show that no name appears twice. The spot checks that follow pin chosen slots,
  // including slot 2, which differs between GLX and EGL.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kGlEntryPointCount));
  EXPECT_EQ(platform::glEntryPointName(3, WindowSystem::Glx), "glCreateShader");
  EXPECT_EQ(platform::glEntryPointName(59, WindowSystem::Glx), "glActiveTexture");
  EXPECT_EQ(platform::glEntryPointName(105, WindowSystem::Glx), "glBindImageTexture");
  EXPECT_EQ(platform::glEntryPointName(112, WindowSystem::Glx), "glDebugMessageInsertARB");
  EXPECT_EQ(platform::glEntryPointName(2, WindowSystem::Glx), "glXSwapIntervalEXT");
  EXPECT_EQ(platform::glEntryPointName(2, WindowSystem::Egl), "eglSwapInterval");
}

TEST(GlEntryPoints, AllNamesResolvedFillsEverySlot) {
  ResolverWithout resolver;
  // An empty string is the success result.
  EXPECT_EQ(platform::loadGlEntryPoints(resolver.resolver(), WindowSystem::Glx), "");
  ASSERT_EQ(resolver.asked.size(), static_cast<std::size_t>(kGlEntryPointCount));
  for (int slot = 0; slot < kGlEntryPointCount; ++slot) {
    EXPECT_EQ(resolver.asked[slot], platform::glEntryPointName(slot, WindowSystem::Glx));
    EXPECT_NE(platform::glEntryPoints[slot], nullptr);
  }
}

// A driver lacking any single name stops the show, even for functions it
// never calls; the lookup stops at the missing name.
class MissingEntryPoint : public testing::TestWithParam<int> {};

TEST_P(MissingEntryPoint, IsReportedAndStopsTheLookup) {
  const int slot = GetParam();
  ResolverWithout resolver;
  resolver.missing = std::string(platform::glEntryPointName(slot, WindowSystem::Egl));
  EXPECT_EQ(platform::loadGlEntryPoints(resolver.resolver(), WindowSystem::Egl), resolver.missing);
  // One request per slot up to and including the missing one shows that no later name was asked
  // for.
  EXPECT_EQ(resolver.asked.size(), static_cast<std::size_t>(slot + 1));
}

// Covers the first slots and several later ones.
INSTANTIATE_TEST_SUITE_P(FirstPlatformCoreAndDebugNames, MissingEntryPoint,
                         testing::Values(0, 1, 2, 3, 104, 110, 111, 112, 115));

}  // namespace
