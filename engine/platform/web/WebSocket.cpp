/*
 * Hands each call to the page's script without saying which object made it, so two WebSocket
 * objects are not told apart there.
 */
#include "engine/platform/web/WebSocket.h"

#include <cstdlib>

// web_socket.js
extern "C" {
void darts_socket_open(const char* url);
void darts_socket_send(const char* text);
void darts_socket_close();
int darts_socket_next(char** text);
}

namespace engine::web {

void WebSocket::open(const std::string& url) { darts_socket_open(url.c_str()); }
void WebSocket::send(const std::string& text) { darts_socket_send(text.c_str()); }
void WebSocket::close() { darts_socket_close(); }

std::vector<WebSocket::Event> WebSocket::poll() {
    std::vector<Event> events;
    for (;;) {
        char* text = nullptr;
        const int kind = darts_socket_next(&text);
        if (kind < 0) break;
        // Any kind from 2 up counts as closed, and a null text becomes an empty string.
        events.push_back({kind == 0   ? Event::Kind::Opened
                          : kind == 1 ? Event::Kind::Message
                                      : Event::Kind::Closed,
                          text ? std::string(text) : std::string()});
        // The buffer is this side's to free; the event has its own copy by now, and freeing null
        // does nothing.
        std::free(text);
    }
    return events;
}

}  // namespace engine::web
