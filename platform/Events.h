// Window events, handled the way the show's window procedure handles its
// messages: Escape (key-down) posts the quit message, every other key and every
// key release is ignored, and closing the window ends the process at once with
// status 0. The frame loop ends when it takes the quit message.
#pragma once

#include <SDL.h>

namespace platform {

enum class EventAction {
  Ignore,      // nothing to do
  PostQuit,    // Escape: post the quit message
  EndProcess,  // the window was closed: end the process with status 0
};

// What the show does with one event. Pure: tests feed it synthetic events.
EventAction classifyEvent(const SDL_Event& event);

// Posts the quit message: it is taken once no other event is waiting.
void postQuitMessage();

enum class TakenEvent {
  None,     // the queue was empty
  Handled,  // one event was taken and handled
  Quit,     // the queue was empty and the quit message was taken
};

// Takes at most one waiting event without blocking and handles it.
// A window close does not return.
TakenEvent takeOneEvent();

}  // namespace platform
