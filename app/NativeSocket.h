// The desktop's and the headless driver's WebSocket for online matches: Boost.Beast on a thread
// of its own, its events handed to the game's thread through poll(). ws:// only (a match server
// on the same network or behind a proxy that speaks plain WebSocket to it).
#pragma once

#include "app/OnlineSession.h"

#include <memory>

namespace app {

std::unique_ptr<OnlineTransport> makeNativeSocket();

}  // namespace app
