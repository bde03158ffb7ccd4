// The one instance of a type that the static engine services work on: the frame state, the GUI
// state and the mixer of the runtime that is running its frames. A runtime makes its own
// current; the services raise std::logic_error when there is none, rather than reach nothing.
#pragma once

#include <stdexcept>

namespace engine {

template <class T>
class CurrentInstance {
public:
    static T& current() {
        if (!instance_) throw std::logic_error("no engine runtime is running");
        return *instance_;
    }
    static void makeCurrent(T* instance) { instance_ = instance; }
    // Forgets `instance` if it is the current one (a runtime that goes away).
    static void release(const T* instance) {
        if (instance_ == instance) instance_ = nullptr;
    }

private:
    static inline T* instance_ = nullptr;
};

}  // namespace engine
