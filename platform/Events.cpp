#include "platform/Events.h"

#include "platform/Process.h"

namespace platform {

namespace {

// Like a window system's quit message, the posted quit is taken only once no
// other event is waiting. It is kept apart from SDL_QUIT, which SDL uses for a
// close request from the window system.
bool quitPosted = false;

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

}  // namespace platform
