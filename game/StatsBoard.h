// What darts players look at between throws, drawn over the scoreboard: the checkout hint of the
// player who is up, both players' statistics on the leg-over screen, and the touch player's
// lifetime statistics behind a "Stats" button on the start screen. The board reads the match
// controller's counts and statistics and hears each leg won from the match's events; it never
// changes the match.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Handles.h"
#include "engine/core/Object.h"
#include "game/LifetimeStats.h"
#include "game/MatchController.h"

namespace game {

// Style names of the statistics' buttons in their skin.
inline constexpr const char* statsStyle = "Stats";
inline constexpr const char* statsResetStyle = "StatsReset";
inline constexpr const char* statsCloseStyle = "StatsClose";
inline constexpr const char* hintsOnStyle = "HintsOn";  // the hints toggle, showing its setting
inline constexpr const char* hintsOffStyle = "HintsOff";
// The record the lifetime statistics are kept in.
inline constexpr const char* lifetimeRecordName = "lifetime-stats.txt";

class StatsBoard : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "StatsBoard"; }
    static std::vector<engine::FieldInfo> serializedFields();

    void Start() override;  // finds the controller and listens to its match; reads the lifetime statistics
    void Update() override;
    void OnGUI() override;

    // The route to finish from the count of the player who is up with the darts left in the turn,
    // while a dart is in hand or in flight, fitted to that player's darts so far; empty otherwise
    // or when the count has no finish.
    static std::vector<std::string> hintFor(const MatchController& mc);
    // The advice as shown: fitted to the player's darts as they stood when the leg began; none
    // while the player has turned hints off (the `hints` match option).
    Advice adviceShown() const;
    // The finishing route shown, dart by dart; empty when no finish is shown.
    std::vector<std::string> hintShown() const;
    // The hint's lines as drawn: the route, then "OR" and a second route nearly as good; or the
    // set-up dart and what it leaves ("NO 3-DART FINISH" first on a count no three darts finish).
    std::vector<std::string> hintLinesShown() const;
    // The first of them; empty when none is shown.
    std::string hintTextShown() const;

    // Where the lifetime statistics are kept; none: they last as long as the game runs.
    void useStore(RecordStore* store) { store_ = store; }
    const LifetimeStats& lifetime() const { return lifetime_; }
    // Back to fresh numbers, kept at once.
    void resetLifetime();
    // Why the kept lifetime statistics could not be read; empty when they could.
    const std::string& lifetimeWarning() const { return warning_; }
    const MatchController* controller() const { return controller_.get(); }

    // ---- Fields ----
    Ref<GameObject> match;    // the object with the match controller
    Ref<Texture> font;        // glyph atlas: cream, gold and blue-grey (engine/gui/Text.h)
    Ref<Texture> hintPlate;   // plate behind a checkout hint
    Ref<Texture> statsPanel;  // plate behind the statistics
    Ref<engine::GUISkin> statsSkin;
    bool lifetimeOpen = false;  // the lifetime statistics are shown on the start screen

private:
    void drawHint();
    void drawLegStatistics();
    void drawLifetime();
    // Applies `change` to the kept numbers (read again first: another game may have added legs)
    // and keeps them; without a store, to the numbers in play.
    void changeLifetime(std::function<void(LifetimeStats&)> change);
    // Reads the record, applies the changes not yet kept, and writes it when there are any.
    RecordStore::Outcome keepLifetime();

    Ref<MatchController> controller_;
    RecordStore* store_ = nullptr;
    LifetimeStats lifetime_;
    std::string warning_;
    std::vector<std::function<void(LifetimeStats&)>> unsaved_;  // changes the store has not kept yet
    MatchSubscription subscription_;
    bool warnedOnSave_ = false;
    bool wasBetweenLegs_ = true;
    std::array<double, 2> legScatter_{AccuracyEstimate::defaultScatterMm, AccuracyEstimate::defaultScatterMm};
};

}  // namespace game
