// Fibers on the server's one thread: a request that waits for Redis gives the thread back to the
// event loop until its reply is in, and goes on from where it was. Each runs on its own small
// stack; only the loop's own context starts or resumes them, one at a time, so the hub's state
// needs no locks but may change across a wait.
#pragma once

#include <functional>

namespace server {

class Fiber {
public:
    // Runs `work` in a new fiber: at once when called from the loop, or (called from a fiber)
    // once `post` gets to it. Whatever `work` raises is printed and dropped.
    static void spawn(std::function<void()> work);
    // The fiber running now, or nothing on the loop's own context.
    static Fiber* current();
    // Gives the thread back to the loop until resume() is called on this fiber.
    static void suspend();
    // Goes on with a suspended fiber; called on the loop's own context.
    void resume();
    // How the fibers spawned from inside a fiber, and resumes asked for from one, reach the loop.
    static void setPost(std::function<void(std::function<void()>)> post);

    struct State;
    explicit Fiber(State* state) : state_(state) {}

private:
    State* state_;
};

}  // namespace server
