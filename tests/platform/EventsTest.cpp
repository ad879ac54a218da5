#include "platform/Events.h"

#include <gtest/gtest.h>

namespace {

using platform::EventAction;

SDL_Event keyEvent(Uint32 type, SDL_Keycode key) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.keysym.sym = key;
  return event;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

SDL_Event plainEvent(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

struct Case {
  const char* name;
  SDL_Event event;
  EventAction action;
};

TEST(Events, OnlyEscapeDownQuitsAndOnlyACloseEndsTheProcess) {
  const Case cases[] = {
      {"escape down", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), EventAction::PostQuit},
      {"escape up", keyEvent(SDL_KEYUP, SDLK_ESCAPE), EventAction::Ignore},
      {"space down", keyEvent(SDL_KEYDOWN, SDLK_SPACE), EventAction::Ignore},
      {"q down", keyEvent(SDL_KEYDOWN, SDLK_q), EventAction::Ignore},
      {"return up", keyEvent(SDL_KEYUP, SDLK_RETURN), EventAction::Ignore},
      {"window close", windowEvent(SDL_WINDOWEVENT_CLOSE), EventAction::EndProcess},
      {"system quit", plainEvent(SDL_QUIT), EventAction::EndProcess},
      {"window focus", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), EventAction::Ignore},
      {"mouse motion", plainEvent(SDL_MOUSEMOTION), EventAction::Ignore},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::classifyEvent(c.event), c.action) << c.name;
}

class EventQueue : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
};

TEST_F(EventQueue, EscapePostsTheQuitMessageWhichTheNextTakeReturns) {
  using platform::TakenEvent;
  push(keyEvent(SDL_KEYDOWN, SDLK_a));
  push(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  push(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
  // One event per call; the posted quit message waits until the burst is drained.
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Handled);
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Handled);
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Handled);
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Quit);
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::None);
}

TEST_F(EventQueue, WindowCloseEndsTheProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        push(windowEvent(SDL_WINDOWEVENT_CLOSE));
        platform::takeOneEvent();
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
