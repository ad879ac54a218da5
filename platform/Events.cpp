#include "platform/Events.h"

#include <signal.h>

#include <array>
#include <csignal>

#include "platform/Process.h"

namespace platform {

namespace {

// Like a window system's quit message, the posted quit is taken only once no
// other event is waiting. It is kept apart from SDL_QUIT, which SDL uses for a
// close request from the window system.
bool quitPosted = false;

volatile std::sig_atomic_t quitSignalled = 0;
bool watching = false;

extern "C" void noteQuitSignal(int) { quitSignalled = 1; }

}  // namespace

EventAction classifyEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return event.key.keysym.sym == SDLK_ESCAPE ? EventAction::PostQuit : EventAction::Ignore;
    case SDL_QUIT:
      return EventAction::EndProcess;
    case SDL_WINDOWEVENT:
      return event.window.event == SDL_WINDOWEVENT_CLOSE ? EventAction::EndProcess : EventAction::Ignore;
    default:
      return EventAction::Ignore;
  }
}

void postQuitMessage() { quitPosted = true; }

TakenEvent takeOneEvent() {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) {
    if (!quitPosted) return TakenEvent::None;
    quitPosted = false;
    return TakenEvent::Quit;
  }
  switch (classifyEvent(event)) {
    case EventAction::PostQuit:
      postQuitMessage();
      return TakenEvent::Handled;
    case EventAction::EndProcess:
      endProcess(0);
    case EventAction::Ignore:
      break;
  }
  return TakenEvent::Handled;
}

void watchForQuit() {
  struct sigaction action {};
  action.sa_handler = noteQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  watching = true;
}

bool watchingForQuit() { return watching; }

bool quitRequested() { return quitSignalled != 0; }

bool quitPending() {
  if (quitRequested()) return true;
  if (!watching) return false;
  SDL_PumpEvents();
  // From SDL_QUIT to SDL_KEYDOWN: the close requests and the keys, not the
  // mouse's stream of motion.
  std::array<SDL_Event, 64> waiting;
  const int count = SDL_PeepEvents(waiting.data(), static_cast<int>(waiting.size()), SDL_PEEKEVENT, SDL_QUIT,
                                   SDL_KEYDOWN);
  for (int i = 0; i < count; ++i) {
    if (classifyEvent(waiting[static_cast<size_t>(i)]) != EventAction::Ignore) return true;
  }
  return false;
}

}  // namespace platform
