// What darts players look at between throws, drawn over the scoreboard: the checkout hint of the
// player who is up, both players' statistics on the leg-over screen, and each profile's lifetime
// statistics in 301 and in 501 behind a "Stats" button on the start screen, with the latest
// legs' averages as a chart. The board reads the match controller's counts and statistics and
// hears each leg won from the match's events; it never changes the match.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Handles.h"
#include "engine/core/Object.h"
#include "game/AccuracyRecords.h"
#include "game/CricketBoard.h"
#include "game/LifetimeStats.h"
#include "game/MatchController.h"
#include "game/practice/KeptRecord.h"

namespace game {

// Style names of the statistics' buttons in their skin.
inline constexpr const char* statsStyle = "Stats";
inline constexpr const char* statsResetStyle = "StatsReset";
inline constexpr const char* statsCloseStyle = "StatsClose";
inline constexpr const char* hintsOnStyle = "HintsOn";  // the hints toggle, showing its setting
inline constexpr const char* hintsOffStyle = "HintsOff";
inline constexpr const char* friendStyle = "PlayFriend";        // a match with a friend, its words drawn on it
inline constexpr const char* statsChoiceStyle = "StatsChoice";  // the panel's profile and game, drawn on it
// On the records' notice: clear a record that cannot be read and that there is no room to keep aside.
inline constexpr const char* recordAfreshStyle = "RecordStartAfresh";
// The record the lifetime statistics are kept in.
inline constexpr const char* lifetimeRecordName = "lifetime-stats.txt";

// The lifetime panel's game for Cricket's figures (beside 301 and 501).
inline constexpr int32_t cricketLifetime = 0;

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
    void useStore(RecordStore* store) {
        store_ = store;
        accuracy_.useStore(store);
    }
    // A profile's accuracy as kept (game/AccuracyRecords.h) with the darts of this phone's seats
    // under that profile not kept yet.
    AccuracyEstimate accuracyOf(const std::string& profile) const;
    // The accuracy of the profile in a seat (1 or 2) as it stands: what the hint is fitted to,
    // updated between turns.
    AccuracyEstimate seatAccuracy(int32_t seat) const { return accuracyOf(seatProfile(seat)); }
    // Every profile's accuracy as the record had it when last read or written.
    const AccuracyBook& accuracyRecords() const { return accuracy_.value(); }
    // Every profile's figures, as the record had them when last read or written.
    const LifetimeRecord& lifetime() const { return lifetime_; }
    // The panel's profile (the name of player 1 or 2 on this phone) and game (301 or 501), and
    // that profile's figures in that game.
    std::string lifetimeProfile() const;
    const GameFigures& lifetimeShown() const { return lifetime_.figures(lifetimeProfile(), lifetimeGame); }
    // Back to fresh figures for the panel's profile in the panel's game, kept at once.
    void resetLifetime();
    // Why the kept lifetime statistics could not be read; empty when they could.
    const std::string& lifetimeWarning() const { return warning_; }
    const MatchController* controller() const { return controller_.get(); }

    // A match with a friend, where the platform has one (the browser's page): its button on the
    // start screen under Stats, drawn as the game's own; a tap waits here until the page takes it.
    bool friendOffered = false;
    bool takeFriendTap() { return std::exchange(friendTapped_, false); }

    // ---- Fields ----
    Ref<GameObject> match;    // the object with the match controller
    Ref<Texture> font;        // glyph atlas: cream, gold and blue-grey (engine/gui/Text.h)
    Ref<Texture> hintPlate;   // plate behind a checkout hint
    Ref<Texture> statsPanel;  // plate behind the statistics
    Ref<engine::GUISkin> statsSkin;
    Ref<Texture> chartBar;       // one leg's average in the chart, stretched to its height
    bool lifetimeOpen = false;   // the lifetime statistics are shown on the start screen
    int32_t lifetimePlayer = 1;  // whose profile the panel shows: player 1's, or player 2's in a game of two
    int32_t lifetimeGame = 501;  // which game's figures the panel shows: 301, 501 or Cricket (cricketLifetime)

private:
    void drawHint();
    void drawLegStatistics();
    void drawLifetime();
    void drawFriendButton();
    void drawChart(const GameFigures& figures);
    // The panel's rows of a profile's Cricket (the Cricket board's records).
    void drawCricketLifetime();
    // A label and its value a row, down the panel's figures.
    void drawFigureRows(std::span<const std::pair<const char*, std::string>> rows);
    // The store's notice about the records (RecordStore::notice), on a plate at the top.
    void drawRecordNotice();
    void drawOpponentQuestion();
    // Applies `change` to the kept numbers (read again first: another game may have added legs)
    // and keeps them; without a store, to the numbers in play.
    void changeLifetime(std::function<void(LifetimeRecord&)> change);
    // Reads the record, applies the changes not yet kept, and writes it when there are any.
    RecordStore::Outcome keepLifetime();
    // The profile whose darts a seat throws on this phone.
    std::string seatProfile(int32_t seat) const;
    // Adds each seat's darts since they were last kept to its profile's accuracy, and fits the
    // hint to the estimates as they now stand; between turns.
    void keepAccuracy();

    Ref<MatchController> controller_;
    Ref<CricketBoard> cricket_;  // the Cricket board, whose records the panel shows too; may be absent
    RecordStore* store_ = nullptr;
    LifetimeRecord lifetime_;
    std::string warning_;
    std::vector<std::function<void(LifetimeRecord&)>> unsaved_;  // changes the store has not kept yet
    MatchSubscription subscription_;
    bool warnedOnSave_ = false;
    bool friendTapped_ = false;
    bool noticeShown_ = false;
    bool cricketRead_ =
        false;  // the Cricket record has been read since the panel opened  // the store's notice has been on the screen
    bool wasBetweenLegs_ = true;
    std::array<double, 2> legScatter_{AccuracyEstimate::defaultScatterMm, AccuracyEstimate::defaultScatterMm};
    practice::KeptRecord<AccuracyBook> accuracy_{accuracyRecordName, "the accuracy records"};
    std::array<AccuracyEstimate, 2> accuracyKept_{};  // each seat's darts (the controller's) as last kept
    int32_t lastThrower_ = 0;                         // who was up at the last frame; 0 between legs
    bool accuracyRead_ = false;                       // the record has been read since the game began
};

}  // namespace game
