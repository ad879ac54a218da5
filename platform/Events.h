// Window events, handled the way the show's window procedure handles its
// messages: Escape (key-down) posts the quit message, every other key and every
// key release is ignored, and closing the window ends the process at once with
// status 0. The frame loop ends when it takes the quit message.
//
// SIGINT and SIGTERM end the show like closing its window. Their handlers only
// note the signal; the loading steps, the frame loop and the long GPU work in
// between check for it, so that it is seen within moments rather than at the
// next frame, which on a software renderer can be a minute away.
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

// Replaces SDL's SIGINT and SIGTERM handlers (call after SDL_Init, which
// installs them) with ones that only note the signal, and lets
// `quitPending` look into the event queue. The show's window does this; the
// tools and tests keep SDL's handling and never see a quit pending.
void watchForQuit();
bool watchingForQuit();

// True once SIGINT or SIGTERM arrived. Cheap; takes no event.
bool quitRequested();

// For checks in the middle of long work, between loading steps or frames:
// true when a signal arrived, or when Escape or a close request waits in the
// event queue. Events are only looked at, never taken, so the frame loop
// still takes them one at a time.
bool quitPending();

}  // namespace platform
