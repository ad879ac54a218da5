/*
 * Tests for the platform event layer. They check the pure mapping from SDL events to actions and
 * taking queued events one per call. They also check peeking for a pending quit without consuming
 * events, and that SIGINT and SIGTERM are noted instead of ending the process. Queue tests start
 * SDL's events subsystem for each test, so every test sees an empty queue. Process-ending
 * behaviour runs in death-test children.
 */
#include "platform/Events.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using platform::EventAction;

// Every field apart from the type and the key symbol is zero.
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
  // The row's name is streamed in, so a failure points at the case.
  for (const Case& c : cases) EXPECT_EQ(platform::classifyEvent(c.event), c.action) << c.name;
}

class EventQueue : public testing::Test {
 protected:
  // SDL_Quit in TearDown discards anything left queued, including a posted quit message.
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
};

TEST_F(EventQueue, EscapePostsTheQuitMessageWhichTheNextTakeReturns) {
  using platform::TakenEvent;
  // The queued key press comes first, so the escape press is not at the front of the queue. The
  // posted quit must come out after the escape release queued behind it.
  push(keyEvent(SDL_KEYDOWN, SDLK_a));
  push(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  push(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
  // One event per call; the posted quit message waits until the burst is drained.
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Handled);
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Handled);
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Handled);
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::Quit);
  // None reports an empty queue.
  EXPECT_EQ(platform::takeOneEvent(), TakenEvent::None);
}

TEST_F(EventQueue, WindowCloseEndsTheProcessWithStatusZero) {
  // Threadsafe style re-runs the test binary for the child, instead of forking a process that
  // already has SDL running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with code 3 only if takeOneEvent returned after the close. An exit with code 0
  // shows that the close ended the process.
  EXPECT_EXIT(
      {
        push(windowEvent(SDL_WINDOWEVENT_CLOSE));
        platform::takeOneEvent();
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "");
}

// A quit seen in the middle of a frame must leave the queue as it was: the
// frame loop still takes its events one per iteration.
TEST_F(EventQueue, AWaitingQuitIsSeenWithoutTakingAnyEvent) {
  struct PeekCase {
    const char* name;
    std::vector<SDL_Event> queued;
    bool pending;
  };
  const PeekCase cases[] = {
      {"empty", {}, false},
      {"other keys", {keyEvent(SDL_KEYDOWN, SDLK_a), keyEvent(SDL_KEYUP, SDLK_ESCAPE)}, false},
      {"escape behind a key", {keyEvent(SDL_KEYDOWN, SDLK_a), keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)}, true},
      {"window close", {plainEvent(SDL_MOUSEMOTION), windowEvent(SDL_WINDOWEVENT_CLOSE)}, true},
      {"system quit", {plainEvent(SDL_QUIT)}, true},
  };
  platform::watchForQuit();
  for (const PeekCase& c : cases) {
    for (const SDL_Event& event : c.queued) push(event);
    EXPECT_EQ(platform::quitPending(), c.pending) << c.name;
    // Every queued event must still be there in its original order after the peek.
    for (const SDL_Event& event : c.queued) {
      SDL_Event taken{};
      ASSERT_EQ(SDL_PollEvent(&taken), 1) << c.name << ": an event was taken";
      EXPECT_EQ(taken.type, event.type) << c.name;
    }
    // Empties the queue so the next case starts from nothing.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

// Without the show's handlers SIGINT and SIGTERM would end the process at
// once, skipping endProcess and the desktop's mode.
class QuitSignal : public testing::TestWithParam<int> {};

TEST_P(QuitSignal, IsNotedAndTheProcessCarriesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 7 only if no quit was flagged before the raise, a quit was flagged after
  // it, and the process survived the signal.
  EXPECT_EXIT(
      {
        platform::watchForQuit();
        const bool before = platform::quitRequested();
        std::raise(GetParam());
        std::_Exit(!before && platform::quitRequested() ? 7 : 3);
      },
      testing::ExitedWithCode(7), "");
}

// Runs the same check for each of the two signals.
INSTANTIATE_TEST_SUITE_P(InterruptAndTerminate, QuitSignal, testing::Values(SIGINT, SIGTERM));

}  // namespace
