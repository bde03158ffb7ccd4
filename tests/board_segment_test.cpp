// Board segments: each scoring area reads its multiplier and score from its own object's name at
// start-up, and a badly named area fails on its own without touching the others.
#include "board/BoardConstants.h"
#include "board/BoardSegment.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestGame.h"
#include "tools/ScoringAreas.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct NamedSegment {
    std::string name;
    int multiplier;
    int score;
    std::string error;  // the runtime error its start-up raises, or empty
};

// The letter picks the multiplier, the next one or two characters are the number; anything
// from the fourth character on is ignored.
const std::vector<NamedSegment> namedSegments = {
    {"S5", 1, 5, ""},
    {"T20", 3, 60, ""},
    {"S1a", 1, 0, "FormatException"},  // a letter where a digit belongs: multiplier set, no score
    {"T20xyz", 3, 60, ""},
    {"D25", 2, 50, ""},
    {"S", 1, 0, "IndexOutOfRangeException"},  // a letter alone: no number text to read
    {"S25", 1, 25, ""},
    {"S 5", 1, 5, ""},                       // the integer parse accepts white space around the digits
    {"", 0, 0, "IndexOutOfRangeException"},  // no letter at all: fails before the multiplier
    {"S-5", 1, -5, ""},
    {"X20", 0, 0, ""},  // not a ring letter: the multiplier stays 0, so 20 times 0
    {"D07", 2, 14, ""},
    // Characters, not bytes: the two-byte e-acute is the number text's second character, whole.
    {"S1\u00e9", 1, 0, "FormatException"},
    {"S\u00e9", 1, 0, "FormatException"},
    {"\u00e9S1", 0, 0, "FormatException"},
    {"T20\u00e9", 3, 60, ""},
};

TEST(BoardSegment, NamesGiveMultiplierAndScoreAndFailuresStayWithTheirSegment) {
    // All the segments share one scene, as on the real board: the failing ones sit between
    // good ones, so a failure that leaked into the next segment's start-up would show.
    engine::Runtime runtime;
    runtime.setErrorStream(nullptr);
    runtime.scene().declareTag(std::string(board::segmentTag));
    std::vector<board::BoardSegment*> segments;
    for (const NamedSegment& c : namedSegments)
        segments.push_back(&runtime.scene().createObject(c.name).AddComponent<board::BoardSegment>());

    runtime.start();

    std::vector<std::string> expectedErrors;
    for (size_t i = 0; i < namedSegments.size(); ++i) {
        const NamedSegment& c = namedSegments[i];
        SCOPED_TRACE("segment named '" + c.name + "'");
        EXPECT_EQ(segments[i]->gameObject()->tag(), board::segmentTag);
        EXPECT_EQ(segments[i]->multiplier, c.multiplier);
        EXPECT_EQ(segments[i]->score, c.score);
        if (!c.error.empty()) expectedErrors.push_back(c.error);
    }

    // Start-up runs in scene order, so the reports come in the order of the failing names, one each.
    std::vector<std::string> reported;
    for (const engine::ErrorReport& e : runtime.takeErrors()) {
        EXPECT_EQ(e.component, "BoardSegment");
        EXPECT_EQ(e.count, 1) << e.type << ": " << e.message;
        reported.push_back(e.type);
    }
    EXPECT_EQ(reported, expectedErrors);
}

TEST(BoardSegment, RealBoardScoresEveryAreaAndTagsNothingElse) {
    testing_support::TestGame t;
    EXPECT_TRUE(t.runtime().takeErrors().empty());

    std::set<std::string> areaNames;
    for (const boardgeo::ScoringArea& area : boardgeo::scoringAreas()) {
        SCOPED_TRACE(area.name);
        areaNames.insert(area.name);
        const engine::Ref<engine::GameObject> object = t.runtime().scene().find(area.name);
        ASSERT_TRUE(object);
        const engine::Ref<board::BoardSegment> segment = object->GetComponent<board::BoardSegment>();
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->multiplier, area.multiplier);
        EXPECT_EQ(segment->score, area.number * area.multiplier);
        EXPECT_EQ(object->tag(), board::segmentTag);
    }
    // 20 numbers with four areas each, and the two bulls.
    EXPECT_EQ(areaNames.size(), 82u);

    // The ray casts accept any tagged object, so the wall, number ring and surround must not be.
    for (const auto& object : t.runtime().scene().objects()) {
        if (areaNames.count(object->name())) continue;
        EXPECT_NE(object->tag(), board::segmentTag) << object->name();
    }
    for (const char* plain : {"Wall", "NumberRing", "Surround"}) {
        const engine::Ref<engine::GameObject> object = t.runtime().scene().find(plain);
        ASSERT_TRUE(object) << plain;
        EXPECT_FALSE(object->GetComponent<board::BoardSegment>()) << plain;
    }
}

}  // namespace
