// The browser's WebSocket, for the game's online matches: opened, written and closed from the
// game, its events read once a frame. Nothing of the game's protocol lives here.
#pragma once

#include <string>
#include <vector>

namespace engine::web {

class WebSocket {
public:
    struct Event {
        enum class Kind { Opened, Message, Closed };
        Kind kind;
        std::string text;
    };
    WebSocket() = default;
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;
    ~WebSocket() { close(); }

    void open(const std::string& url);
    void send(const std::string& text);
    void close();
    std::vector<Event> poll();
};

}  // namespace engine::web
