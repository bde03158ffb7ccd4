/*
 * Gives the game enums printable names and runs the subscriber list behind the rules' events. The
 * hub owns the list through a shared pointer, while a subscription keeps a weak pointer and its
 * entry's id, so it can leave the list without keeping it alive.
 */
#include "game/Rules.h"

#include <utility>

namespace game {

struct MatchSubscription::Hub {
    std::vector<std::pair<int, EventHub::Listener>> listeners;
    // Starts at 1 because id 0 marks a subscription without a place.
    int nextId = 1;
};

const char* nameOf(GameMode mode) {
    switch (mode) {
        case GameMode::X01:
            return "x01";
        case GameMode::Cricket:
            return "cricket";
        case GameMode::Practice:
            return "practice";
    }
    return "?";
}

const char* nameOf(DartOutcome outcome) {
    switch (outcome) {
        case DartOutcome::Counted:
            return "counted";
        case DartOutcome::Bust:
            return "bust";
        case DartOutcome::Checkout:
            return "checkout";
        case DartOutcome::Missed:
            return "missed";
    }
    return "?";
}

MatchSubscription& MatchSubscription::operator=(MatchSubscription&& other) noexcept {
    if (this != &other) {
        // Leave the old list first: once hub_ and id_ are overwritten, nothing could remove that
        // listener.
        reset();
        hub_ = std::move(other.hub_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void MatchSubscription::reset() {
    // The lock fails once the list is gone, or after an earlier reset, and then only the fields
    // are cleared.
    if (const std::shared_ptr<Hub> hub = hub_.lock())
        std::erase_if(hub->listeners, [this](const auto& entry) { return entry.first == id_; });
    hub_.reset();
    id_ = 0;
}

MatchSubscription EventHub::subscribe(Listener listener) {
    if (!hub_) hub_ = std::make_shared<MatchSubscription::Hub>();
    const int id = hub_->nextId++;
    hub_->listeners.emplace_back(id, std::move(listener));
    return MatchSubscription(hub_, id);
}

void EventHub::publish(const MatchEvent& event) const {
    if (!hub_) return;
    // A copy: a listener may subscribe or leave while it is told.
    const std::vector<std::pair<int, Listener>> listeners = hub_->listeners;
    // A listener added during this round first hears the next event.
    for (const auto& [id, listener] : listeners) listener(event);
}

}  // namespace game
