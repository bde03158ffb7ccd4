// Cricket on the screen: its two games on the start screen (where 301 and 501 stand once the
// row of choices says CRICKET), the marks board of each player while a leg is played, and the
// leg's end with each player's marks per round. The rules are game/modes/Cricket.h; the throw,
// the flight and the staging are the match controller's, as in every game. Against the computer
// its darts are aimed by the Cricket aim (game/modes/CricketStrategy.h), with its level's scatter.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Handles.h"
#include "engine/core/Object.h"
#include "engine/core/Texture.h"
#include "engine/gui/Gui.h"
#include "game/CricketRecords.h"
#include "game/RecordStore.h"
#include "game/modes/Cricket.h"
#include "game/modes/CricketStatistics.h"
#include "game/practice/KeptRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace game {

class MatchController;

using engine::GameObject;
using engine::Ref;
using engine::Texture;

// The scene object that holds the board.
inline constexpr std::string_view cricketObjectName = "Cricket";

// Style names of the two games' buttons in the scoreboard's skin.
inline constexpr const char* playCricketStyle = "PlayCricket";
inline constexpr const char* playCutThroatStyle = "PlayCutThroat";

// How the board draws one player's marks on a number: nothing, a slash, a cross, a ringed cross.
std::string marksText(int32_t marks);

class CricketBoard : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "CricketBoard"; }
    static std::vector<engine::FieldInfo> serializedFields();

    void Start() override;  // finds the controller
    void OnGUI() override;

    // A Cricket match from the start screen, as its buttons start one: the options' legs and
    // opponent (the computer at the options' level, or a second person on this phone).
    void startCricket(bool cutThroat);
    // The match being played, while it is on the screen.
    bool playing() const;
    const Cricket& cricket() const { return cricket_; }
    // The rules themselves, for a match set up elsewhere (a match server's) and taken up here.
    Cricket& cricket() { return cricket_; }
    const CricketStatistics& statistics() const { return statistics_; }
    // Where each profile's Cricket over every leg is kept; none: as long as the game runs. The
    // record is read when a Cricket match starts, and again as each leg is kept.
    void useStore(RecordStore* store);
    void readRecordsNow() { records_.refresh(); }
    const CricketBook& records() const { return records_.value(); }

    // ---- Fields ----
    Ref<GameObject> match;      // the object with the match controller
    Ref<Texture> font;          // glyph atlas: cream, gold and blue-grey (engine/gui/Text.h)
    Ref<Texture> panelPlate;    // plate behind each player's marks
    Ref<Texture> summaryPlate;  // plate behind the leg's end
    Ref<engine::GUISkin> skin;  // the scoreboard's: the games' buttons, next leg and play again

private:
    void drawStartButtons();
    void drawPanels();
    void drawLegOver();
    std::string nameOf(int32_t player) const;
    // The profiles of the people who threw the leg on this phone, by their seats.
    std::vector<std::pair<int32_t, std::string>> peopleHere() const;
    void keepLeg(int32_t winner);

    Ref<MatchController> controller_;
    Cricket cricket_;
    CricketStatistics statistics_;
    MatchSubscription statisticsFeed_;
    MatchSubscription recordFeed_;  // after the statistics: a leg is kept once its figures are whole
    practice::KeptRecord<CricketBook> records_{cricketRecordName, "the Cricket records"};
};

}  // namespace game
