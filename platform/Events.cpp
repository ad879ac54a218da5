#include "platform/Events.h"

#include "platform/Process.h"

namespace platform {

namespace {

// The quit message is an event type of our own, so that a close request from
// the window system (which SDL reports as SDL_QUIT) stays distinct from it.
Uint32 quitMessageType() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

}  // namespace

EventAction classifyEvent(const SDL_Event& event) {
  if (event.type == quitMessageType()) return EventAction::Quit;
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

void postQuitMessage() {
  SDL_Event event{};
  event.type = quitMessageType();
  SDL_PushEvent(&event);
}

TakenEvent takeOneEvent() {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) return TakenEvent::None;
  switch (classifyEvent(event)) {
    case EventAction::PostQuit:
      postQuitMessage();
      return TakenEvent::Handled;
    case EventAction::EndProcess:
      endProcess(0);
    case EventAction::Quit:
      return TakenEvent::Quit;
    case EventAction::Ignore:
      break;
  }
  return TakenEvent::Handled;
}

}  // namespace platform
