/*
 * Runs behaviours through start-up and frames and turns the exceptions they throw into reports.
 * start() gathers the list that frame() and runGuiEvent() walk, so it has to run before the first
 * frame for any behaviour to be called. Calls go through invoke(), which passes errors to
 * report(); there they are queued for takeErrors() and printed with repeats folded together.
 */
#include "engine/core/Runtime.h"

#include <iostream>
#include <stdexcept>

namespace engine {

Runtime* Runtime::current_ = nullptr;

// ---- RandomGenerator --------------------------------------------------------------------------

void RandomGenerator::reseed(uint64_t seed) {
    // splitmix64 spreads any seed, including 0, over both words of state.
    auto split = [&seed]() {
        // `seed` is captured by reference, so the second call goes on from the advanced value. The
        // mixing is one-to-one, so the two words differ and cannot both be zero, a state the
        // generator would never leave.
        uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    s0_ = split();
    s1_ = split();
}

double RandomGenerator::nextUnit() {
    uint64_t x = s0_;
    const uint64_t y = s1_;
    s0_ = y;
    x ^= x << 23;
    s1_ = x ^ y ^ (x >> 17) ^ (y >> 26);
    // The top 53 bits of the sum, scaled by 2^-53, fit a double exactly, so the largest result is
    // 1 - 2^-53.
    return double((s1_ + y) >> 11) * (1.0 / 9007199254740992.0);
}

float RandomGenerator::range(float min, float max) {
    // 2^24 + 1 evenly spaced values so that both bounds can come out.
    const double u = double(static_cast<uint32_t>(nextUnit() * 16777217.0)) / 16777216.0;
    // With bounds 2 and 6, step 8388608 of 16777216 gives u = 0.5 and the result 4; step 16777216
    // gives 6.
    return static_cast<float>(min + (double(max) - min) * u);
}

// ---- Runtime ----------------------------------------------------------------------------------

Runtime::Runtime() : errorStream_(&std::cerr) { current_ = this; }

Runtime::~Runtime() {
    // Prints a repeat count still held back, so the error stream must outlive the runtime.
    flushRepeats();
    if (current_ == this) current_ = nullptr;
}

Runtime& Runtime::current() {
    if (!current_) throw std::logic_error("no engine runtime is running");
    return *current_;
}

void Runtime::setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

void Runtime::invoke(MonoBehaviour& behaviour, const char* messageName, void (MonoBehaviour::*message)()) {
    try {
        (behaviour.*message)();
    } catch (const RuntimeError& e) {
        report({e.type(), e.what(), behaviour.typeName(), messageName});
    } catch (const std::exception& e) {
        report({"Exception", e.what(), behaviour.typeName(), messageName});
    }
}

void Runtime::start() {
    makeCurrent();
    behaviours_ = scene_.componentsOfType<MonoBehaviour>();
    for (MonoBehaviour* b : behaviours_) invoke(*b, "Awake", &MonoBehaviour::Awake);
    for (MonoBehaviour* b : behaviours_) invoke(*b, "Start", &MonoBehaviour::Start);
}

void Runtime::frame(float deltaTime, const std::vector<InputEvent>& events) {
    makeCurrent();
    deltaTime_ = deltaTime;
    time_ = static_cast<float>(double(time_) + deltaTime);
    audio_.advance(deltaTime);
    // Up and down last for one frame, while held carries over. A press then a release in one frame
    // leaves both up and down true and held false.
    mouseUp_ = mouseDown_ = false;
    for (const InputEvent& e : events) {
        mousePosition_ = {e.x, e.y, 0};
        if (e.type == InputEvent::Type::Press) {
            mouseDown_ = mouseHeld_ = true;
        } else {
            mouseUp_ = true;
            mouseHeld_ = false;
        }
    }

    for (MonoBehaviour* b : behaviours_) invoke(*b, "Update", &MonoBehaviour::Update);

    // Each event is replayed at its own position, though mousePosition_ and mouseHeld_ already
    // stand as the last event left them.
    for (const InputEvent& e : events)
        runGuiEvent({e.type == InputEvent::Type::Press ? EventType::MouseDown : EventType::MouseUp, {e.x, e.y, 0}});
    runGuiEvent({EventType::Layout, mousePosition_});
    runGuiEvent({EventType::Repaint, mousePosition_});
    ++frameCount_;
}

void Runtime::runGuiEvent(GuiEvent event) {
    gui_.beginEvent(event, screenWidth_, screenHeight_, mouseHeld_);
    for (MonoBehaviour* b : behaviours_) {
        gui_.resetSkinAndMatrix();  // each behaviour's OnGUI starts from the defaults
        invoke(*b, "OnGUI", &MonoBehaviour::OnGUI);
    }
    gui_.endEvent();
}

// ---- Error reports ----------------------------------------------------------------------------

namespace {
bool sameError(const ErrorReport& a, const ErrorReport& b) {
    return a.type == b.type && a.message == b.message && a.component == b.component &&
           a.messageName == b.messageName;
}
}  // namespace

void Runtime::report(ErrorReport error) {
    // Only neighbours are merged: A, A, B queues A with count 2 and then B, while A, B, A queues
    // three entries.
    if (!pendingErrors_.empty() && sameError(pendingErrors_.back(), error))
        ++pendingErrors_.back().count;
    else
        pendingErrors_.push_back(error);

    // An error raised every frame is printed once, with a count when a different one follows.
    if (!lastPrinted_.type.empty() && sameError(lastPrinted_, error)) {
        // takeErrors() leaves lastPrinted_ alone, so an error that goes on after the queue is
        // taken is queued afresh but not printed again.
        ++lastPrintedRepeats_;
        return;
    }
    // The held count belongs to the previous error, so it goes out before the new one.
    flushRepeats();
    if (errorStream_)
        *errorStream_ << error.type << ": " << error.message << " (in " << error.component << "."
                      << error.messageName << ")" << std::endl;
    lastPrinted_ = std::move(error);
    lastPrintedRepeats_ = 0;
}

void Runtime::flushRepeats() {
    if (lastPrintedRepeats_ > 0 && errorStream_)
        *errorStream_ << "  (the same error " << lastPrintedRepeats_ << " more time"
                      << (lastPrintedRepeats_ == 1 ? "" : "s") << ")" << std::endl;
    lastPrintedRepeats_ = 0;
}

std::vector<ErrorReport> Runtime::takeErrors() {
    std::vector<ErrorReport> out;
    out.swap(pendingErrors_);
    return out;
}

}  // namespace engine
