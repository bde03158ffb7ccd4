#include "server/Fiber.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define DARTS_FIBER_ASAN 1
#endif

namespace server {

namespace {

#if DARTS_FIBER_ASAN
constexpr size_t stackBytes = 1024 * 1024;  // the sanitizer's frames are larger
#else
constexpr size_t stackBytes = 1024 * 1024;
#endif
constexpr size_t guardBytes = 4096;  // below the stack, never readable: an overflow faults
constexpr size_t keptStacks = 512;   // stacks kept for the next fibers rather than unmapped
// Fibers at once, at most: beyond them (a Redis that cannot keep up, with every connection
// waiting) the work waits its turn in a queue, so that the stacks stay within memory and the
// system's limit of mappings.
constexpr size_t mostAtOnce = 4096;

std::function<void(std::function<void()>)> postToLoop;
// Never destroyed (nor what they list): the process may end with fibers still waiting.
std::vector<void*>& spareStacks = *new std::vector<void*>;
ucontext_t loopContext;
#if DARTS_FIBER_ASAN
const void* loopStackBottom = nullptr;
size_t loopStackSize = 0;
#endif

void* takeStack() {
    if (!spareStacks.empty()) {
        void* s = spareStacks.back();
        spareStacks.pop_back();
        return s;
    }
#if DARTS_FIBER_ASAN
    // On the heap, where the leak checker looks for what the stacks of waiting fibers hold.
    void* m = std::malloc(stackBytes + guardBytes);
    if (!m) throw std::bad_alloc();
    return m;
#else
    void* m = mmap(nullptr, stackBytes + guardBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    mprotect(m, guardBytes, PROT_NONE);
    return m;
#endif
}

void giveBackStack(void* s) {
    if (spareStacks.size() < keptStacks)
        spareStacks.push_back(s);
    else
#if DARTS_FIBER_ASAN
        std::free(s);
#else
        munmap(s, stackBytes + guardBytes);
#endif
}

}  // namespace

struct Fiber::State {
    ucontext_t context{};
    void* memory = nullptr;
    std::function<void()> work;
    bool done = false;
    bool suspended = false;
    Fiber handle{this};
};

namespace {

Fiber::State* running = nullptr;
// Every fiber not yet done, so that those still waiting when the process ends are not lost track of.
std::set<Fiber::State*>& live = *new std::set<Fiber::State*>;
std::deque<std::function<void()>>& waitingTurn = *new std::deque<std::function<void()>>;
bool startPosted = false;

void startWaiting();
void startNow(std::function<void()> work);

void entry() {
    Fiber::State* s = running;
#if DARTS_FIBER_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &loopStackBottom, &loopStackSize);
#endif
    try {
        s->work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts_server: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "darts_server: a request failed\n");
    }
    s->work = nullptr;
    s->done = true;
#if DARTS_FIBER_ASAN
    __sanitizer_start_switch_fiber(nullptr, loopStackBottom, loopStackSize);
#endif
    setcontext(&loopContext);
}

void switchInto(Fiber::State* s) {
    running = s;
#if DARTS_FIBER_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, static_cast<char*>(s->memory) + guardBytes, stackBytes);
#endif
    swapcontext(&loopContext, &s->context);
#if DARTS_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    running = nullptr;
    if (s->done) {
        live.erase(s);
        giveBackStack(s->memory);
        delete s;
        if (!waitingTurn.empty() && !startPosted) {
            startPosted = true;
            postToLoop(startWaiting);
        }
    }
}

void startWaiting() {
    startPosted = false;
    while (!waitingTurn.empty() && live.size() < mostAtOnce) {
        std::function<void()> work = std::move(waitingTurn.front());
        waitingTurn.pop_front();
        startNow(std::move(work));
    }
}

}  // namespace

void Fiber::setPost(std::function<void(std::function<void()>)> post) { postToLoop = std::move(post); }

void Fiber::spawn(std::function<void()> work) {
    if (running) {
        postToLoop([w = std::move(work)]() mutable { spawn(std::move(w)); });
        return;
    }
    if (live.size() >= mostAtOnce || !waitingTurn.empty()) {
        waitingTurn.push_back(std::move(work));  // in the order they came
        if (live.size() < mostAtOnce && !startPosted) {
            startPosted = true;
            postToLoop(startWaiting);
        }
        return;
    }
    startNow(std::move(work));
}

namespace {

void startNow(std::function<void()> work) {
    auto* s = new Fiber::State;
    s->work = std::move(work);
    s->memory = takeStack();
    getcontext(&s->context);
    s->context.uc_stack.ss_sp = static_cast<char*>(s->memory) + guardBytes;
    s->context.uc_stack.ss_size = stackBytes;
    s->context.uc_link = nullptr;
    makecontext(&s->context, entry, 0);
    live.insert(s);
    switchInto(s);
}

}  // namespace

Fiber* Fiber::current() { return running ? &running->handle : nullptr; }

void Fiber::suspend() {
    State* s = running;
    if (!s) throw std::logic_error("suspend() outside a fiber");
    s->suspended = true;
#if DARTS_FIBER_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, loopStackBottom, loopStackSize);
#endif
    swapcontext(&s->context, &loopContext);
#if DARTS_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fake, &loopStackBottom, &loopStackSize);
#endif
}

void Fiber::resume() {
    State* s = state_;
    if (running) {
        postToLoop([s] { s->handle.resume(); });
        return;
    }
    if (!s->suspended) return;
    s->suspended = false;
    switchInto(s);
}

}  // namespace server
