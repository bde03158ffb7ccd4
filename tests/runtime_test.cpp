// The runtime's message loop: start-up order, each message call in its own try block, and error
// reports that count repeats instead of flooding the log with the same line every frame.
#include "engine/runtime/Runtime.h"
#include "engine/core/Checked.h"
#include "engine/core/Fields.h"
#include "engine/core/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::ErrorReport;
using engine::GameObject;
using engine::InputEvent;
using engine::MonoBehaviour;
using engine::Runtime;

// Raises in Update on the listed frames (counting Update calls from 1); counts every call.
class FlakyScript : public MonoBehaviour {
public:
    const char* typeName() const override { return "FlakyScript"; }
    std::set<int> failOn;
    std::function<void(int)> raise = [](int) {
        throw engine::IndexOutOfRangeException("Index 3 was outside the bounds of the array of length 3");
    };
    int updates = 0;
    void Update() override {
        ++updates;
        if (failOn.count(updates)) raise(updates);
    }
};

// Counts its own Updates; never fails.
class SteadyScript : public MonoBehaviour {
public:
    const char* typeName() const override { return "SteadyScript"; }
    int updates = 0;
    void Update() override { ++updates; }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void runFrames(Runtime& runtime, int count) {
    for (int i = 0; i < count; ++i) runtime.frame(1.0f / 60, {});
}

TEST(RuntimeErrors, AnUpdateErrorIsReportedAndTheNextFrameStillRuns) {
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    FlakyScript& script = runtime.scene().createObject("Thrower").AddComponent<FlakyScript>();
    script.failOn = {2};
    runtime.start();

    runFrames(runtime, 1);
    EXPECT_TRUE(runtime.takeErrors().empty());
    runFrames(runtime, 1);
    const std::vector<ErrorReport> errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].type, "IndexOutOfRangeException");
    EXPECT_EQ(errors[0].message, "Index 3 was outside the bounds of the array of length 3");
    EXPECT_EQ(errors[0].component, "FlakyScript");
    EXPECT_EQ(errors[0].messageName, "Update");
    EXPECT_EQ(errors[0].count, 1);

    runFrames(runtime, 1);
    EXPECT_EQ(script.updates, 3);
    EXPECT_TRUE(runtime.takeErrors().empty());  // taken reports are not handed out again
}

TEST(RuntimeErrors, EachEngineErrorIsReportedUnderItsOwnType) {
    // The errors game code meets through scene data, each raised where it really comes from.
    struct Case {
        const char* type;
        std::function<void()> raise;
    };
    const std::vector<Case> cases = {
        {"NullReferenceException",
         [] {
             engine::Ref<GameObject> missing;
             (void)missing->name();
         }},
        {"IndexOutOfRangeException",
         [] {
             engine::Array<int> three(std::vector<int>{1, 2, 3});
             (void)three[3];
         }},
        {"NullReferenceException",
         [] {
             engine::Array<int> none;
             (void)none.Length();
         }},
        {"IndexOutOfRangeException",
         [] {
             engine::String name("T2");
             (void)name[2];
         }},
        {"FormatException", [] { (void)engine::parseInt("2O"); }},
        {"OverflowException", [] { (void)engine::checkedMul(1 << 20, 1 << 12); }},
        {"ArgumentException", [] { engine::currentScene().createObject("X").setTag("NotDeclared"); }},
        {"Exception", [] { throw std::runtime_error("plain failure"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Runtime runtime;
        runtime.setErrorStream(nullptr);
        FlakyScript& script = runtime.scene().createObject("Thrower").AddComponent<FlakyScript>();
        script.failOn = {1};
        script.raise = [&c](int) { c.raise(); };
        runtime.start();
        runFrames(runtime, 2);
        const std::vector<ErrorReport> errors = runtime.takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].type, c.type);
        EXPECT_FALSE(errors[0].message.empty());
        EXPECT_EQ(errors[0].messageName, "Update");
        EXPECT_EQ(script.updates, 2);
    }
}

TEST(RuntimeErrors, IdenticalErrorsInARowAreCountedNotListed) {
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    FlakyScript& script = runtime.scene().createObject("Thrower").AddComponent<FlakyScript>();
    script.failOn = {1, 2, 3, 4, 6, 7};
    // Frames 1-4 and 6 raise one error, 7 another: 4 in a row, then after a quiet frame the same
    // error again (a new run), then a different one.
    script.raise = [](int frame) {
        if (frame == 7) throw engine::NullReferenceException("Object reference not set to an instance of an object");
        throw engine::IndexOutOfRangeException("Index 3 was outside the bounds of the array of length 3");
    };
    runtime.start();
    runFrames(runtime, 4);
    std::vector<ErrorReport> errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].type, "IndexOutOfRangeException");
    EXPECT_EQ(errors[0].count, 4);

    runFrames(runtime, 3);
    errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].type, "IndexOutOfRangeException");
    EXPECT_EQ(errors[0].count, 1);
    EXPECT_EQ(errors[1].type, "NullReferenceException");
    EXPECT_EQ(errors[1].count, 1);
    EXPECT_EQ(script.updates, 7);
}

TEST(RuntimeErrors, AlternatingErrorsAreMergedByTextAndPrintedOnce) {
    Runtime runtime;
    std::ostringstream printed;
    runtime.setErrorStream(&printed);
    FlakyScript& script = runtime.scene().createObject("Thrower").AddComponent<FlakyScript>();
    for (int frame = 1; frame <= 1000; ++frame) script.failOn.insert(frame);
    script.raise = [](int frame) {
        if (frame % 2 == 0) throw engine::FormatException("Input string 'x' was not in a correct format");
        throw engine::FormatException("Input string 'y' was not in a correct format");
    };
    runtime.start();
    runFrames(runtime, 1000);
    const std::vector<ErrorReport> errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(contains(errors[0].message, "'y'"));
    EXPECT_EQ(errors[0].count, 500);
    EXPECT_TRUE(contains(errors[1].message, "'x'"));
    EXPECT_EQ(errors[1].count, 500);
    // Each printed once, then their counts at 10 and 100: six lines for a thousand errors.
    const std::string text = printed.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
    EXPECT_TRUE(contains(text, "FormatException in FlakyScript.Update: 100 times so far")) << text;
}

// Errors of ever new texts (a counter in the message) keep a bounded list while nobody takes
// it, as in the window, where no driver asks for the state.
TEST(RuntimeErrors, ThePendingListIsCappedAndCountsTheRest) {
    Runtime runtime;
    std::ostringstream printed;
    runtime.setErrorStream(&printed);
    FlakyScript& script = runtime.scene().createObject("Thrower").AddComponent<FlakyScript>();
    for (int frame = 1; frame <= 3000; ++frame) script.failOn.insert(frame);
    script.raise = [](int frame) { throw std::runtime_error("failure number " + std::to_string(frame)); };
    runtime.start();
    runFrames(runtime, 3000);
    const std::vector<ErrorReport> errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), Runtime::maxPendingErrors + 1);
    EXPECT_TRUE(contains(errors[0].message, "failure number 1"));
    EXPECT_TRUE(contains(errors.back().message, "more kinds"));
    EXPECT_EQ(errors.back().count, 3000 - int64_t(Runtime::maxPendingErrors));
    const std::string text = printed.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), int(Runtime::maxPendingErrors) + 1) << text;
}

TEST(RuntimeErrors, ARepeatedErrorIsPrintedOnceWithItsCountAtTenAndAHundred) {
    std::ostringstream log;
    Runtime runtime;
    runtime.setErrorStream(&log);
    FlakyScript& script = runtime.scene().createObject("Thrower").AddComponent<FlakyScript>();
    for (int frame = 1; frame <= 120; ++frame) script.failOn.insert(frame);
    script.raise = [](int frame) {
        if (frame == 5) throw engine::OverflowException("Arithmetic operation resulted in an overflow");
        throw engine::IndexOutOfRangeException("Index 3 was outside the bounds of the array of length 3");
    };
    runtime.start();
    runFrames(runtime, 120);
    const std::vector<std::string> lines = linesOf(log.str());
    ASSERT_EQ(lines.size(), 4u) << log.str();
    // The first error with everything needed to find it.
    EXPECT_TRUE(contains(lines[0], "IndexOutOfRangeException")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "Index 3 was outside the bounds of the array of length 3")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "FlakyScript")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "Update")) << lines[0];
    EXPECT_TRUE(contains(lines[1], "OverflowException")) << lines[1];
    // The repeats of the first, however the other came between, without the message again.
    EXPECT_EQ(lines[2], "  (IndexOutOfRangeException in FlakyScript.Update: 10 times so far)");
    EXPECT_EQ(lines[3], "  (IndexOutOfRangeException in FlakyScript.Update: 100 times so far)");
}

TEST(RuntimeErrors, AnErrorInOneUpdateDoesNotStopTheOthers) {
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    // The failing script runs first in scene order, on the same object as a steady one and
    // before another object's.
    GameObject& first = runtime.scene().createObject("First");
    FlakyScript& failing = first.AddComponent<FlakyScript>();
    failing.failOn = {1, 2, 3};
    SteadyScript& sameObject = first.AddComponent<SteadyScript>();
    SteadyScript& otherObject = runtime.scene().createObject("Second").AddComponent<SteadyScript>();
    runtime.start();

    runFrames(runtime, 1);
    EXPECT_EQ(sameObject.updates, 1);
    EXPECT_EQ(otherObject.updates, 1);
    runFrames(runtime, 2);
    EXPECT_EQ(failing.updates, 3);
    EXPECT_EQ(sameObject.updates, 3);
    EXPECT_EQ(otherObject.updates, 3);
    const std::vector<ErrorReport> errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].count, 3);
}

// Writes each message it receives into a shared log; may fail in one of them.
class LoggingScript : public MonoBehaviour {
public:
    LoggingScript(std::vector<std::string>& log, std::string label, std::string failIn = {})
        : log_(log), label_(std::move(label)), failIn_(std::move(failIn)) {}
    const char* typeName() const override { return "LoggingScript"; }
    void Awake() override { note("Awake"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }

private:
    void note(const std::string& message) {
        log_.push_back(label_ + "." + message);
        if (message == failIn_) throw engine::NullReferenceException(label_ + " failed in " + message);
    }
    std::vector<std::string>& log_;
    std::string label_;
    std::string failIn_;
};

TEST(RuntimeStartUp, EveryAwakeRunsBeforeAnyStart) {
    std::vector<std::string> log;
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    GameObject& a = runtime.scene().createObject("A");
    a.AddComponent<LoggingScript>(log, "A1");
    a.AddComponent<LoggingScript>(log, "A2", "Awake");  // its Awake fails: its Start still comes
    runtime.scene().createObject("B").AddComponent<LoggingScript>(log, "B", "Start");
    runtime.scene().createObject("C").AddComponent<LoggingScript>(log, "C");
    runtime.start();
    EXPECT_EQ(log, (std::vector<std::string>{"A1.Awake", "A2.Awake", "B.Awake", "C.Awake", "A1.Start", "A2.Start",
                                             "B.Start", "C.Start"}));
    const std::vector<ErrorReport> errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].messageName, "Awake");
    EXPECT_EQ(errors[0].message, "A2 failed in Awake");
    EXPECT_EQ(errors[1].messageName, "Start");
    EXPECT_EQ(errors[1].message, "B failed in Start");

    log.clear();
    runtime.frame(1.0f / 60, {});
    EXPECT_EQ(log, (std::vector<std::string>{"A1.Update", "A2.Update", "B.Update", "C.Update"}));
}

// The runtime calls Update and OnGUI only on behaviours whose type declares them; these log
// what they receive. A type that declares nothing of its own still gets what its base declares.
std::vector<std::string>* messageLog = nullptr;
class Updates : public MonoBehaviour {
public:
    const char* typeName() const override { return "Updates"; }
    void Update() override { messageLog->push_back(name() + ".Update"); }
    static std::vector<engine::FieldInfo> serializedFields() { return {}; }
};
class InheritsUpdate : public Updates {};
class DrawsOnly : public MonoBehaviour {
public:
    const char* typeName() const override { return "DrawsOnly"; }
    void OnGUI() override { messageLog->push_back(name() + ".OnGUI"); }
};
class WakesOnly : public MonoBehaviour {
public:
    const char* typeName() const override { return "WakesOnly"; }
    void Awake() override { messageLog->push_back(name() + ".Awake"); }
};
// Counts the messages that reach MonoBehaviour's own empty ones, as a type made without the
// templates (so the runtime cannot tell what it declares) would receive them.
class Unknown : public MonoBehaviour {
public:
    const char* typeName() const override { return "Unknown"; }
    void OnGUI() override { messageLog->push_back(name() + ".OnGUI"); }
};

TEST(RuntimeFrame, OnlyTheMessagesABehavioursTypeDeclaresAreCalledInSceneOrder) {
    std::vector<std::string> log;
    messageLog = &log;
    engine::ComponentRegistry registry;
    registry.add<InheritsUpdate>("InheritsUpdate");
    Runtime runtime;
    runtime.scene().createObject("A").AddComponent<Updates>();
    runtime.scene().createObject("B").AddComponent<WakesOnly>();
    runtime.scene().createObject("C").AddComponent<DrawsOnly>();
    runtime.scene().createObject("D").AddComponent<InheritsUpdate>();
    runtime.scene().createObject("E").attach(registry.find("InheritsUpdate")->create());
    runtime.scene().createObject("F").attach(std::make_unique<Unknown>());
    runtime.start();
    EXPECT_EQ(log, (std::vector<std::string>{"B.Awake"}));
    log.clear();
    runtime.frame(1.0f / 60, {{InputEvent::Type::Press, 10, 10}});
    // Updates first, then three GUI events (the touch, layout, repaint) to each drawer in turn.
    EXPECT_EQ(log, (std::vector<std::string>{"A.Update", "D.Update", "E.Update", "C.OnGUI", "F.OnGUI", "C.OnGUI",
                                             "F.OnGUI", "C.OnGUI", "F.OnGUI"}));
    messageLog = nullptr;
}

// Raises in every OnGUI call.
class BrokenGui : public MonoBehaviour {
public:
    const char* typeName() const override { return "BrokenGui"; }
    void OnGUI() override { throw engine::NullReferenceException("no skin"); }
};

TEST(RuntimeErrors, OnGuiRunsOncePerGuiEventAndItsErrorsAreCounted) {
    // A frame sends each touch event to OnGUI, then a layout and a repaint event.
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    runtime.scene().createObject("Board").AddComponent<BrokenGui>();
    runtime.start();
    runtime.frame(1.0f / 60, {});
    std::vector<ErrorReport> errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].messageName, "OnGUI");
    EXPECT_EQ(errors[0].component, "BrokenGui");
    EXPECT_EQ(errors[0].count, 2);

    runtime.frame(1.0f / 60, {{InputEvent::Type::Press, 10, 10}, {InputEvent::Type::Release, 10, 10}});
    errors = runtime.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].count, 4);
}

// Records what Update sees of the touch.
class TouchProbe : public MonoBehaviour {
public:
    const char* typeName() const override { return "TouchProbe"; }
    struct Seen {
        bool down, held, up;
        engine::Vector3 position;
    };
    std::vector<Seen> seen;
    void Update() override {
        seen.push_back({engine::Input::GetMouseButtonDown(0), engine::Input::GetMouseButton(0),
                        engine::Input::GetMouseButtonUp(0), engine::Input::mousePosition()});
    }
};

TEST(RuntimeInput, UpdateSeesTheTouchOfItsOwnFrameOnly) {
    Runtime runtime;
    TouchProbe& probe = runtime.scene().createObject("Probe").AddComponent<TouchProbe>();
    runtime.start();
    runtime.frame(0.1f, {{InputEvent::Type::Press, 120, 45}});
    runtime.frame(0.1f, {});
    runtime.frame(0.1f, {{InputEvent::Type::Release, 130, 50}});
    runtime.frame(0.1f, {});
    ASSERT_EQ(probe.seen.size(), 4u);
    // press frame: down and held; held frame: held only; release frame: up only; then nothing.
    EXPECT_TRUE(probe.seen[0].down && probe.seen[0].held && !probe.seen[0].up);
    EXPECT_TRUE(!probe.seen[1].down && probe.seen[1].held && !probe.seen[1].up);
    EXPECT_TRUE(!probe.seen[2].down && !probe.seen[2].held && probe.seen[2].up);
    EXPECT_TRUE(!probe.seen[3].down && !probe.seen[3].held && !probe.seen[3].up);
    EXPECT_EQ(probe.seen[0].position.x, 120);
    EXPECT_EQ(probe.seen[0].position.y, 45);
    EXPECT_EQ(probe.seen[2].position.x, 130);
    EXPECT_EQ(probe.seen[2].position.y, 50);
    EXPECT_EQ(engine::Input::GetMouseButtonUp(1), false);  // only button 0 is the touch
    EXPECT_EQ(runtime.frameCount(), 4);
}

}  // namespace
