// The practice games and the tour on the screen: the start screen's Practice and Tour buttons,
// the menu of practice games with each one's personal best, each player's progress on the
// scoreboard's panels while a practice game runs, its summary at the end, the tour's ladder of
// opponents, the opponent's face beside the scoreboard in a tour match, and the closing screen
// once the champion is beaten. The board keeps the practice records and the tour's progress
// through the platform's store. The throw itself stays the match controller's.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Handles.h"
#include "engine/core/Object.h"
#include "engine/core/Texture.h"
#include "engine/gui/Gui.h"
#include "game/MatchOptions.h"
#include "game/practice/KeptRecord.h"
#include "game/practice/PracticeRecords.h"
#include "game/practice/PracticeRules.h"
#include "game/practice/PracticeSession.h"
#include "game/tour/Tour.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

class MatchController;

using engine::Array;
using engine::GameObject;
using engine::Ref;
using engine::Texture;

// Style names of the board's buttons in its skin.
inline constexpr const char* practiceStyle = "Practice";
inline constexpr const char* tourStyle = "Tour";
inline constexpr const char* practiceItemStyle = "PracticeItem";    // a game of the menu, its name drawn on it
inline constexpr const char* practiceSmallStyle = "PracticeSmall";  // a choice of the menu, its value drawn on it
inline constexpr const char* practiceBackStyle = "PracticeBack";
inline constexpr const char* practiceAgainStyle = "PracticeAgain";
inline constexpr const char* practiceMenuStyle = "PracticeMenu";
inline constexpr const char* tourPlayStyle = "TourPlay";
// The records the board keeps.
inline constexpr const char* practiceRecordName = "practice-records.txt";
inline constexpr const char* tourRecordName = "tour.txt";

// The areas the menu offers for the hundred darts, in the order a tap moves through them.
inline constexpr const char* hundredDartsAreas[] = {"T20", "T19", "T18", "D20", "D16", "S20", "D25"};

class PracticeBoard : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "PracticeBoard"; }
    static std::vector<engine::FieldInfo> serializedFields();

    void Start() override;  // finds the controller; reads the records
    void Update() override;
    void OnGUI() override;

    // Where the records are kept; none: they last as long as the game runs. They are read when
    // first wanted (the menu, the ladder, a game), and again as each change is kept.
    void useStore(RecordStore* store);
    // Reads the kept records now, as opening the menu does.
    void readRecordsNow() { readRecords(); }
    // The profile whose practice records and tour progress are shown and kept: player 1's (the
    // match options' playerOneProfile).
    const std::string& profile() const;

    // ---- What a script or a test may ask for and see ----
    // The hundred darts' area: any area of the board (the menu offers a few).
    void useHundredDartsArea(practice::Area area) { hundredArea_ = area; }
    practice::Area hundredDartsAreaShown() const { return hundredArea_; }
    // Starts a practice game from the start screen, as the menu's buttons do.
    void startPractice(const practice::GameSetup& setup, int32_t players);
    // Meets the tour's next opponent, as the ladder's Play button does; false when the tour is over.
    bool startTourMatch();
    const practice::PracticeSession* session() const { return session_.get(); }
    // Player 1's practice records; those of a profile.
    const practice::PracticeRecords& records() const { return records_.value().of(profile()); }
    const practice::PracticeRecords& recordsOf(const std::string& profile) const {
        return records_.value().of(profile);
    }
    const practice::PracticeBook& recordBook() const { return records_.value(); }
    tour::Progress tourProgress() const { return tour_.value().progress(profile()); }
    // The tour's opponent of the match being played; -1 when no tour match is on.
    int32_t tourOpponent() const { return tourOpponent_; }
    // The closing screen of the tour is shown (the champion has just been beaten).
    bool closingShown() const { return closingOpen_; }
    // Whether the last practice game finished set a new personal best.
    bool newBest() const { return newBest_; }
    // Why a kept record could not be read (a fresh start); empty when both could.
    std::string recordWarning() const;

    // ---- Fields ----
    Ref<GameObject> match;      // the object with the match controller
    Ref<Texture> font;          // glyph atlas: cream, gold and blue-grey (engine/gui/Text.h)
    Ref<Texture> menuPlate;     // plate behind the menu and the ladder
    Ref<Texture> panelPlate;    // plate over a player's panel in a practice game
    Ref<Texture> summaryPlate;  // plate behind the summary and the closing screen
    Array<Ref<Texture>> faces;  // the tour's opponents, in the ladder's order
    Ref<Texture> faceShade;     // over the face of an opponent not yet met
    Ref<engine::GUISkin> practiceSkin;
    bool practiceOpen = false;  // the menu of practice games is shown on the start screen
    bool tourOpen = false;      // the tour's ladder is shown on the start screen
    int32_t practicePlayers = 1;
    int32_t hundredDartsArea = 0;  // the menu's area for the hundred darts: index into hundredDartsAreas, -1 another
    // The menu's rules: round the clock skipping on doubles and trebles (off unless chosen),
    // twenty-seven with its bull round (on unless chosen otherwise).
    bool clockSkips = false;
    bool twentySevenBull = true;
    // The setup the menu starts `kind` with.
    practice::GameSetup setupOf(practice::GameKind kind) const;

private:
    void drawStartScreen();
    void drawMenu();
    void drawPanels();
    void drawSummary();
    void drawLeave();
    void drawLadder();
    void drawClosing();
    void drawTourMatch();
    void finishPractice();
    void readRecords();

    Ref<MatchController> controller_;
    Ref<GameObject> statistics_;  // the statistics board's object, whose panel shares the start screen; may be absent
    practice::KeptRecord<practice::PracticeBook> records_{practiceRecordName, "the practice records"};
    practice::KeptRecord<tour::TourRecord> tour_{tourRecordName, "the tour"};
    std::unique_ptr<practice::PracticeSession> session_;
    std::unique_ptr<practice::PracticeRules> sessionRules_;  // the session as the controller plays it
    bool recordsRead_ = false;
    bool summaryOpen_ = false;
    bool leaveAsked_ = false;  // the leave button was tapped once: the next tap leaves the game
    bool closingOpen_ = false;
    bool newBest_ = false;
    std::optional<int32_t> previousBest_;
    int32_t tourOpponent_ = -1;
    practice::Area hundredArea_{20, 3};
    bool tourResultKept_ = false;
    MatchOptions savedOptions_;  // the player's own choices, back after a tour match
};

}  // namespace game
