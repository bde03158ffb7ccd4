/*
 * Drives behaviours through start-up and frames, and keeps the errors they raise from stopping the
 * rest. start() takes the lists of behaviours from the scene; frame() turns the input events into
 * frame_, runs the updates from it, then sends GUI events through runGuiEvent(). Each message
 * passes through invoke(), which hands exceptions to report(). That function feeds two separate
 * tallies: one that takeErrors() empties and one, kept for the runtime's life, that decides what
 * print() writes.
 */
#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace engine {

// ---- Runtime ----------------------------------------------------------------------------------

Runtime::Runtime() {
    // frame_ holds addresses of this object's own members, so they are set before makeCurrent()
    // hands frame_ out.
    frame_.scene = &scene_;
    frame_.random = &random_;
    makeCurrent();
}

Runtime::~Runtime() {
    FrameState::release(&frame_);
    GuiState::release(&gui_);
    AudioMixer::release(&audio_);
}

void Runtime::makeCurrent() {
    FrameState::makeCurrent(&frame_);
    GuiState::makeCurrent(&gui_);
    AudioMixer::makeCurrent(&audio_);
}

void Runtime::setScreenSize(int width, int height) {
    frame_.screenWidth = width;
    frame_.screenHeight = height;
}

// RuntimeError has its own handler so that the report carries its type(); other standard
// exceptions are filed under "Exception". Either way the caller's loop goes on to the next
// behaviour.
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
    // frame() walks only the lists built here, so a behaviour added to the scene later gets no
    // Update or OnGUI until start() runs again, which would also repeat Awake and Start for the
    // others.
    behaviours_ = scene_.componentsOfType<MonoBehaviour>();
    // The frame's lists keep scene order; a behaviour whose type has no Update (or no OnGUI)
    // is left out of that list, which calls nothing it would have done.
    updaters_.clear();
    guiDrawers_.clear();
    for (MonoBehaviour* b : behaviours_) {
        if (b->messages() & MonoBehaviour::UpdateMessage) updaters_.push_back(b);
        if (b->messages() & MonoBehaviour::OnGUIMessage) guiDrawers_.push_back(b);
    }
    for (MonoBehaviour* b : behaviours_) invoke(*b, "Awake", &MonoBehaviour::Awake);
    for (MonoBehaviour* b : behaviours_) invoke(*b, "Start", &MonoBehaviour::Start);
}

void Runtime::frame(float deltaTime, const std::vector<InputEvent>& events) {
    makeCurrent();
    frame_.deltaTime = deltaTime;
    frame_.time = static_cast<float>(double(frame_.time) + deltaTime);
    audio_.advance(deltaTime);
    // Up and down last for one frame, while mouseHeld carries over until a release. A press and
    // release in the same batch leave both up and down true and held false. The position ends as
    // that of the last event, or stays as it was when there are none.
    frame_.mouseUp = frame_.mouseDown = false;
    for (const InputEvent& e : events) {
        frame_.mousePosition = {e.x, e.y, 0};
        frame_.pointerFromKeys = e.fromKeys;
        if (e.type == InputEvent::Type::Press) {
            frame_.mouseDown = frame_.mouseHeld = true;
        } else if (e.type == InputEvent::Type::Release) {
            frame_.mouseUp = true;
            frame_.mouseHeld = false;
        }
    }

    for (MonoBehaviour* b : updaters_) invoke(*b, "Update", &MonoBehaviour::Update);

    // Update saw only the merged result of the batch; here each press or release is replayed in
    // order at its own position. Moves have already changed mousePosition, which layout and
    // repaint use.
    for (const InputEvent& e : events)
        if (e.type != InputEvent::Type::Move)
            runGuiEvent({e.type == InputEvent::Type::Press ? EventType::MouseDown : EventType::MouseUp, {e.x, e.y, 0}});
    runGuiEvent({EventType::Layout, frame_.mousePosition});
    runGuiEvent({EventType::Repaint, frame_.mousePosition});
    ++frameCount_;
}

void Runtime::runGuiEvent(GuiEvent event) {
    gui_.beginEvent(event, frame_.screenWidth, frame_.screenHeight, frame_.mouseHeld);
    for (MonoBehaviour* b : guiDrawers_) {
        gui_.resetSkinAndMatrix();  // each behaviour's OnGUI starts from the defaults
        invoke(*b, "OnGUI", &MonoBehaviour::OnGUI);
    }
    gui_.endEvent();
}

// ---- Error reports ----------------------------------------------------------------------------

namespace {
bool sameError(const ErrorReport& a, const ErrorReport& b) {
    return a.type == b.type && a.message == b.message && a.component == b.component && a.messageName == b.messageName;
}
}  // namespace

void Runtime::report(ErrorReport error) {
    // Merged by text: each kind of error is listed once with its count, however others come
    // between; past maxPendingErrors kinds, one last entry counts the rest.
    const auto kept = std::find_if(pendingErrors_.begin(), pendingErrors_.end(),
                                   [&](const ErrorReport& e) { return sameError(e, error); });
    if (kept != pendingErrors_.end()) {
        kept->count = kept->count < INT64_MAX ? kept->count + 1 : kept->count;
    } else if (pendingErrors_.size() < maxPendingErrors) {
        // With a limit of 64, the 65th kind adds the catch-all entry at index 64 and the 66th
        // raises that entry's count to 2, so the list never passes 65 entries.
        pendingErrors_.push_back(error);
    } else if (pendingErrors_.size() == maxPendingErrors) {
        pendingErrors_.push_back({"Exception",
                                  "errors of more kinds than the " + std::to_string(maxPendingErrors) + " listed",
                                  "Runtime", "frame", 1});
    } else {
        pendingErrors_.back().count =
            pendingErrors_.back().count < INT64_MAX ? pendingErrors_.back().count + 1 : pendingErrors_.back().count;
    }

    // Each kind is printed the first time; its repeats are counted and said at 10, 100, 1000...
    std::string key = error.type + '\0' + error.component + '\0' + error.messageName + '\0' + error.message;
    // Bounds the memory each kind takes; messages that differ only past the cut share one count.
    // The zero bytes keep neighbouring fields from running together.
    if (key.size() > 1024) key.resize(1024);
    const auto printed = printedErrors_.find(key);
    if (printed == printedErrors_.end()) {
        // takeErrors() does not clear this map, so the limit covers the runtime's whole life.
        // Kinds already in it still get their repeat counts printed.
        if (printedErrors_.size() >= maxPendingErrors) {
            if (!saidTooManyKinds_)
                print("  (errors of more kinds than " + std::to_string(maxPendingErrors) + "; no more are printed)\n");
            saidTooManyKinds_ = true;
            return;
        }
        printedErrors_.emplace(std::move(key), 1);
        print(error.type + ": " + error.message + " (in " + error.component + "." + error.messageName + ")\n");
        return;
    }
    const int64_t times = printed->second < INT64_MAX ? ++printed->second : printed->second;
    bool powerOfTen = times >= 10;
    // Strips trailing zeros until 1 is left: 100 goes to 10, then 1, and is printed; 120 goes to
    // 12, whose remainder of 2 ends the loop with false.
    for (int64_t t = times; powerOfTen && t > 1; t /= 10) powerOfTen = t % 10 == 0;
    if (powerOfTen)
        print("  (" + error.type + " in " + error.component + "." + error.messageName + ": " + std::to_string(times) +
              " times so far)\n");
}

void Runtime::print(const std::string& line) {
    // After setErrorStream(nullptr) both conditions are false, and nothing is written.
    if (errorStream_) {
        errorStream_->write(line.data(), static_cast<std::streamsize>(line.size()));
        errorStream_->flush();
    } else if (printToStderr_) {
        std::fputs(line.c_str(), stderr);
    }
}

std::vector<ErrorReport> Runtime::takeErrors() {
    std::vector<ErrorReport> out;
    // The swap leaves the pending list empty, so an error seen again is listed anew from a count
    // of 1.
    out.swap(pendingErrors_);
    return out;
}

}  // namespace engine
