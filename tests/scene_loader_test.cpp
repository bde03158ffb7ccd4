// The scene loader: a good scene puts every value where it belongs; a bad one is refused with one
// message that names the file, the place in it and what was expected there, so whoever edits the
// scene can go straight to the mistake. Fixtures are in tests/fixtures/loader/.
#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/core/Mesh.h"
#include "engine/io/JsonShape.h"
#include "engine/io/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "game/MatchController.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::LoadError;
using engine::Runtime;

fs::path fixtures() { return testing_support::sourceDir() / "tests" / "fixtures" / "loader"; }

// Scenes name component types of the engine (Camera) and of the game (MatchController), so both
// sets have to be registered. A type left out here would be refused as an unknown component.
engine::ComponentRegistry gameRegistry() {
    engine::ComponentRegistry registry = engine::ComponentRegistry::withEngineTypes();
    game::registerGameComponents(registry);
    return registry;
}

// Loads a scene and returns the LoadError message, or fails the test when it loads. Parsed and
// loaded in steps of one object each too (as the browser starts), it must fail with the same
// message.
std::string loadErrorOf(const fs::path& scene, const fs::path& assetsRoot = {}) {
    // An empty string stands for "loaded without an error" in both passes. Each pass has a Runtime
    // of its own in its own block, so objects left by a load that stopped halfway cannot reach the
    // second pass. Exceptions other than LoadError are not caught and fail the calling test.
    const engine::ComponentRegistry registry = gameRegistry();
    std::string whole, stepwise;
    {
        Runtime runtime;
        runtime.setErrorStream(nullptr);
        try {
            engine::loadScene(runtime, registry, scene, assetsRoot);
        } catch (const LoadError& e) {
            whole = e.what();
        }
    }
    {
        Runtime runtime;
        runtime.setErrorStream(nullptr);
        try {
            engine::SceneParse parse(scene);
            // A time budget of zero makes each call return after its smallest piece of work. The
            // loop runs until step says that the parse is complete, and only then may take hand
            // the result to the load below.
            while (!parse.step(std::chrono::steady_clock::duration::zero())) {
            }
            engine::SceneLoad load(runtime, registry, parse.take(), assetsRoot);
            while (!load.step(std::chrono::steady_clock::duration::zero())) {
            }
        } catch (const LoadError& e) {
            stepwise = e.what();
        }
    }
    // Compared before the check for an empty message, so a scene that is refused one way but loads
    // the other way is reported as a difference too.
    EXPECT_EQ(stepwise, whole) << scene << " loaded in steps";
    if (whole.empty()) ADD_FAILURE() << scene << " loaded without an error";
    return whole;
}

// A file that cannot be opened gives an empty string and no test failure, so a caller that needs
// content has to check for it.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Bad scenes -------------------------------------------------------------------------------

// A scene file of the given bytes in a scratch folder of its own.
fs::path textScene(const std::string& name, const std::string& text) {
    // The text is written by its length and in binary, so NUL bytes and line breaks reach the file
    // as given. The temporary stream closes at the end of its statement, which puts the whole text
    // on disk before the path is returned.
    const fs::path file = testing_support::scratchDir("SceneLoader." + name) / "scene.json";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// A scene of `count` objects, each with a lathe of `points` profile points and `sides` sides.
fs::path latheScene(const std::string& name, int count, int points, int sides) {
    // The profile is a plain tube of radius 0.01, valid at every point, so size is the one thing
    // that can be refused. Size counts as points times sides: 5000 x 4096 is 20480000, far past
    // the 65536 allowed for one mesh. 1000 x 64 is 64000, which fits; four of those make 256000,
    // still within the scene's 262144, and the fifth brings 320000, so the error falls on
    // /objects/4.
    nlohmann::json objects = nlohmann::json::array();
    for (int k = 0; k < count; ++k) {
        nlohmann::json profile = nlohmann::json::array();
        // A braced pair that starts with a number becomes a JSON array [z, radius]; one that
        // starts with a string would be taken as a key and its value.
        for (int i = 0; i < points; ++i) profile.push_back({i * 0.001, 0.01});
        objects.push_back({{"name", "Lathe" + std::to_string(k)},
                           {"mesh", {{"primitive", "lathe"}, {"profile", profile}, {"sides", sides}}}});
    }
    return textScene(name, nlohmann::json{{"objects", objects}}.dump());
}

// One row of the table of refused scenes. A row sets either fixture or write and leaves the other
// empty; the test asks for write first. The writer is called when its row is tested, not when the
// table is built, so the large scenes do not all exist at once.
struct BadScene {
    const char* label;
    std::string fixture;                // a file in the fixtures folder, or
    std::function<fs::path()> write;    // a scene written by the test
    // Empty where the whole file is refused and no place in it can be named, as for a folder or an
    // endless device.
    std::string place;                  // the JSON pointer, or line and column
    // Each string is looked for on its own, so their order and the words between them are free to
    // change.
    std::vector<std::string> expected;  // what the message must say is wrong
    // Needed when the scene is the real one with a change in it: against the fixtures' assets it
    // could fail on a missing file before the changed value is reached.
    bool realAssets = false;            // a written scene whose assets are the game's own
};

// The JSON pointer of the first component of `type` on the object `name` in the real scene.
std::string componentPointer(const std::string& name, const std::string& type) {
    // Looked up in the current scene rather than written down, so the expected places follow when
    // the scene is generated again with objects in another order. The second component of the
    // fourth object gives /objects/3/components/1.
    const nlohmann::json scene = testing_support::realSceneJson();
    for (size_t i = 0; i < scene["objects"].size(); ++i) {
        const nlohmann::json& o = scene["objects"][i];
        // The components key is tested first because the scene is const here: reading a missing
        // key of a const JSON object is undefined, while on a mutable one it would add the key.
        if (o["name"] != name || !o.contains("components")) continue;
        for (size_t j = 0; j < o["components"].size(); ++j)
            if (o["components"][j]["type"] == type)
                return "/objects/" + std::to_string(i) + "/components/" + std::to_string(j);
    }
    // Reached when the scene no longer has such a component. The failure is recorded while the
    // table is being built, and the empty string keeps the function returning.
    ADD_FAILURE() << "no " << type << " on " << name;
    return "";
}

// A bad scene: the real one with one number of one component changed.
BadScene badNumber(const char* label, const std::string& object, const std::string& type, const std::string& key,
                   double value, std::vector<std::string> said) {
    // The writer captures by copy because it runs after this function has returned, when the
    // strings behind the reference parameters may be gone. The pointer is worked out at once, from
    // the scene before the change; replacing a number moves no object or component, so it still
    // fits.
    return {label,
            {},
            [=] {
                // Read afresh for each case, so one changed number does not carry over into the
                // next.
                nlohmann::json scene = testing_support::realSceneJson();
                for (auto& c : testing_support::objectNamed(scene, object)["components"])
                    if (c["type"] == type) c[key] = value;
                // The name holds just the key, so the two computerDelay cases share it. That works
                // because each scene is loaded straight after it is written.
                return testing_support::writeScene(scene, "SceneLoader.badNumber." + key);
            },
            componentPointer(object, type) + "/" + key,
            std::move(said),
            true};
}

// The fields of a row are label, fixture, writer, place and expected words, with realAssets last
// where it is needed. It is a function, not a constant, because some rows read the real scene to
// find their place: that has to happen inside a running test for a failure to be reported there. A
// new loader rule needs a row here with the exact place it reports.
std::vector<BadScene> badScenes() {
    // Places in written text are counted from 1. In the trailing NUL case the scene takes 15
    // characters, so the NUL is column 16; the length 23 is given because a C string would end
    // there. In the escaped case column 28 is the opening quote of the second key, which equals
    // "name" once decoded. The nesting case is one byte short of 16 MB, so the size limit lets it
    // through and the 65th bracket breaks the limit of 64 levels.
    return {
        {"JSON syntax error", "syntax_error.json", {}, "line 3, column 18", {"JSON"}},
        {"root not an object", "root_not_object.json", {}, "/", {"object", "array"}},
        {"object without a name", "missing_name.json", {}, "/objects/1", {"name"}},
        {"float field given a string",
         "mistyped_float.json",
         {},
         "/objects/1/components/1/flightSpeed",
         {"number", "string"}},
        {"int field given a fraction",
         "fractional_int.json",
         {},
         "/objects/0/components/0/playerOneRemaining",
         {"integer"}},
        {"int field out of range",
         "int_out_of_range.json",
         {},
         "/objects/0/components/0/playerOneRemaining",
         {"32-bit", "3000000000"}},
        {"bool field given a number",
         "mistyped_bool.json",
         {},
         "/objects/0/components/0/gaugeRising",
         {"true or false"}},
        {"vector with two numbers", "short_vector.json", {}, "/objects/0/components/0/fallSpin", {"three numbers"}},
        {"unknown component type", "unknown_component.json", {}, "/objects/0/components/0/type", {"Rigidbody"}},
        {"unknown field name",
         "unknown_field.json",
         {},
         "/objects/0/components/0/flightSped",
         {"MatchController", "flightSped"}},
        {"reference to a missing object",
         "missing_reference.json",
         {},
         "/objects/1/components/0/aimMarker",
         {"Nowhere"}},
        {"array element naming a missing object",
         "missing_array_reference.json",
         {},
         "/objects/1/components/0/playerOneDarts/1",
         {"Ghost"}},
        {"parent that does not exist", "missing_parent.json", {}, "/objects/1/parent", {"Nowhere"}},
        {"missing asset file",
         "missing_asset.json",
         {},
         "/objects/0/components/0/startScreen",
         {"textures/missing.png", "not found"}},
        {"absolute asset path",
         "absolute_asset_path.json",
         {},
         "/objects/0/components/0/startScreen",
         {"/textures/tiny.png", "relative"}},
        {"absolute path to a file that exists",
         {},
         [] {
             // Written at run time because the absolute path depends on where the sources are. The
             // file does exist, so the refusal can only come from the form of the path and not
             // from a failed lookup.
             nlohmann::json scene = {{"objects",
                                      {{{"name", "Controller"},
                                        {"components",
                                         {{{"type", "MatchController"},
                                           {"startScreen", (fixtures() / "textures" / "tiny.png").string()}}}}}}}};
             return testing_support::writeScene(scene, "SceneLoader.absoluteExisting");
         },
         "/objects/0/components/0/startScreen",
         {"tiny.png", "relative"}},
        {"asset path through ..",
         "parent_dir_asset_path.json",
         {},
         "/objects/0/components/0/startScreen",
         {"../loader/textures/tiny.png", "relative"}},
        {"text file named .png", "not_a_png.json", {}, "/objects/0/components/0/startScreen", {"not_a_png.png", "PNG"}},
        {"text file named .wav",
         "not_a_wav.json",
         {},
         "/objects/0/components/0/dartHitSound",
         {"not_a_wav.wav", "WAV"}},
        {"truncated WAV",
         "truncated_wav.json",
         {},
         "/objects/0/components/0/dartHitSound",
         {"truncated.wav", "WAV", "end"}},
        {"undeclared tag", "undeclared_tag.json", {}, "/objects/0/tag", {"Board", "tags"}},
        {"duplicate object name", "duplicate_name.json", {}, "/objects/2/name", {"Dart", "twice"}},
        {"number too large for a double",
         "number_overflow.json",
         {},
         "line 2, column 3",
         {"JSON", "number overflow", "1e309"}},
        {"int field past 64 bits unsigned",
         "huge_unsigned_int.json",
         {},
         "/objects/0/components/0/playerOneRemaining",
         {"32-bit", "18446744073709551615"}},
        {"misspelt object key",
         "unknown_object_key.json",
         {},
         "/objects/0/positon",
         {"unknown key", "positon", "position"}},
        {"misspelt top-level key", "unknown_root_key.json", {}, "/tag", {"unknown key", "tags"}},
        {"unknown mesh parameter", "unknown_mesh_key.json", {}, "/objects/0/mesh/depth", {"unknown key", "width"}},
        {"misspelt material key",
         "unknown_material_key.json",
         {},
         "/objects/0/material/colour",
         {"unknown key", "color"}},
        {"material without a mesh", "material_without_mesh.json", {}, "/objects/0/material", {"mesh"}},
        {"parents in a loop", "parent_loop.json", {}, "/objects/2/parent", {"'C'", "loop"}},
        {"asset path with a NUL byte",
         "nul_in_asset_path.json",
         {},
         "/objects/0/components/0/startScreen",
         {"tiny.png\\x00.txt", "relative"}},
        {"image claiming 16000x16000 pixels",
         "huge_image.json",
         {},
         "/objects/0/components/0/startScreen",
         {"huge_claim.png", "16000x16000", "4096x4096"}},
        {"PNG chunk claiming 2 GB in a small file",
         "png_chunk_past_end.json",
         {},
         "/objects/0/components/0/startScreen",
         {"chunk_past_end.png", "past the end"}},
        {"syntax error inside a skin",
         "skin_syntax_error.json",
         {},
         "/objects/0/components/0/scoreboardSkin",
         {"syntax_error_skin.json: line 2, column 40: not valid JSON"}},
        {"unknown key inside a skin",
         "skin_unknown_key.json",
         {},
         "/objects/0/components/0/scoreboardSkin",
         {"/styles/Go/hover", "unknown key", "active"}},
        {"a folder as the scene", {}, [] { return testing_support::scratchDir("SceneLoader.folder"); }, "", {"folder"}},
        {"an endless device as the scene", {}, [] { return fs::path("/dev/zero"); }, "", {"limit of 16 MB"}},
        {"a key twice in one object",
         {},
         [] { return textScene("duplicateKey", "{\"objects\": [],\n \"objects\": []}"); },
         "line 2, column 2",
         {"\"objects\" a second time"}},
        {"a key twice, once written with an escape",
         {},
         [] { return textScene("duplicateEscapedKey", R"({"objects": [{"name": "A", "n\u0061me": "B"}]})"); },
         "line 1, column 28",
         {"\"name\" a second time"}},
        {"a NUL byte and more after the scene",
         {},
         [] { return textScene("trailingNul", std::string("{\"objects\": []}\0garbage", 23)); },
         "line 1, column 16",
         {"after the end"}},
        {"16 MB of [",
         {},
         [] { return textScene("deepNesting", std::string((16 << 20) - 1, '[')); },
         "line 1, column 65",
         {"nested deeper than 64 levels"}},
        {"a lathe of 5000 points and 4096 sides",
         {},
         [] { return latheScene("hugeLathe", 1, 5000, 4096); },
         "/objects/0/mesh",
         {"5000 profile points times 4096 sides", "limit of 65536 vertices"}},
        // Numbers that would freeze the game, or become infinity or a division by zero.
        badNumber("a flight speed of 0", "GameController", "MatchController", "flightSpeed", 0,
                  {"MatchController.flightSpeed must be a number above 0 to 1000, not 0"}),
        badNumber("a negative fall speed", "GameController", "MatchController", "fallSpeed", -2, {"above 0"}),
        badNumber("a gauge speed past a float", "GameController", "MatchController", "horizontalGaugeSpeed", 1e39,
                  {"not 1e+39"}),
        badNumber("a turn pause of 1e39 seconds", "GameController", "MatchController", "turnPauseDuration", 1e39,
                  {"from 0 to 3600"}),
        badNumber("a computer delay of two hours", "GameController", "MatchController", "computerDelay", 7200,
                  {"from 0 to 3600"}),
        badNumber("a negative computer delay", "GameController", "MatchController", "computerDelay", -1,
                  {"from 0 to 3600"}),
        badNumber("a field of view of 0", "MainCamera", "Camera", "fieldOfView", 0,
                  {"Camera.fieldOfView must be a number from 1 to 179, not 0"}),
        badNumber("a field of view of 180", "MainCamera", "Camera", "fieldOfView", 180, {"from 1 to 179"}),
        badNumber("a pop-up of 1e30 seconds", "GameController", "Callouts", "popupDuration", 1e30, {"from 0 to 3600"}),
        badNumber("a float field past a million", "GameController", "MatchController", "flightProgress", 1e38,
                  {"from -1e+06 to 1e+06"}),
        {"a match of ten million legs to win",
         {},
         [] {
             // Set here and not through badNumber, which holds its value as a double: the JSON
             // library writes that as 10000000.0, and this case needs a whole number to reach the
             // range check of an int field.
             nlohmann::json scene = testing_support::realSceneJson();
             testing_support::controllerJson(scene)["matchLegs"] = 10000000;
             return testing_support::writeScene(scene, "SceneLoader.matchLegs");
         },
         componentPointer("GameController", "MatchController") + "/matchLegs",
         {"MatchController.matchLegs must be a whole number from 1 to 5, not 10000000"},
         true},
        {"meshes past the scene's limit",
         {},
         [] { return latheScene("manyLathes", 5, 1000, 64); },
         "/objects/4/mesh",
         {"limit of 262144 vertices"}},
    };
}

TEST(SceneLoaderErrors, EachBadSceneNamesTheFileThePlaceAndWhatWasExpected) {
    for (const BadScene& c : badScenes()) {
        SCOPED_TRACE(c.label);
        // A std::function tests false when empty, which is how a row with a fixture is told from
        // one that writes its scene.
        const fs::path scene = c.write ? c.write() : fixtures() / c.fixture;
        // A written scene sits in a scratch folder with no assets beside it, so it is given a
        // root: the game's own assets or the fixtures. A fixture passes an empty path and leaves
        // the root to the loader.
        const std::string message = loadErrorOf(scene, c.realAssets ? testing_support::assetsDir()
                                                       : c.write    ? fixtures()
                                                                    : fs::path{});
        // loadErrorOf has already recorded the failure, so the checks below would only repeat it;
        // the remaining rows still run.
        if (message.empty()) continue;
        // One line, starting with the file.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // Searching backwards from position 0 can match at position 0 alone, so this is a "starts
        // with" test.
        EXPECT_EQ(message.rfind(scene.string() + ": ", 0), 0u) << message;
        // The exact place, not a longer path that starts the same (files that are no JSON text
        // at all have no place in them).
        if (!c.place.empty()) {
            // The colons on both sides pin the place: for "/tag" a message about "/tags" does not
            // match, and neither does one about "/objects/0/tag".
            EXPECT_NE(message.find(": " + c.place + ": "), std::string::npos) << message;
        }
        for (const std::string& word : c.expected)
            EXPECT_NE(message.find(word), std::string::npos) << "'" << word << "' in: " << message;
    }
}

// Two files are involved, so the message nests two places, the outer one first: scene file,
// pointer to the scoreboardSkin field, skin file, pointer inside the skin. Whoever reads it can
// follow the reference down to the texture that is missing.
TEST(SceneLoaderErrors, AnErrorInsideASkinNamesTheSkinFile) {
    const fs::path scene = fixtures() / "skin_missing_texture.json";
    const std::string message = loadErrorOf(scene);
    // Where the scene refers to the skin, then the skin file and the place in it.
    EXPECT_EQ(message.rfind(scene.string() + ": /objects/0/components/0/scoreboardSkin: ", 0), 0u) << message;
    EXPECT_NE(message.find((fixtures() / "skins" / "broken_skin.json").string() + ": /styles/Go/normal: "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("textures/gone.png"), std::string::npos) << message;
}

TEST(SceneLoaderErrors, SyntaxErrorPlaceCountsLinesAndColumnsFromOne) {
    // The place of a syntax error, worked out from the text: the first character that cannot
    // follow what came before.
    struct Case {
        // Written as raw text, since a JSON library could not produce these broken documents.
        std::string text;
        int line, column;
    };
    const std::vector<Case> cases = {
        {"{\"objects\": [}", 1, 14},
        {"{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}\n", 3, 18},
        {"{\n\"objects\": []\n\n  x\n}", 4, 3},
        {"{\"objects\": [], }", 1, 17},
    };
    const fs::path dir = testing_support::scratchDir("SceneLoader.syntax");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const fs::path file = dir / ("case" + std::to_string(i) + ".json");
        std::ofstream(file, std::ios::binary) << cases[i].text;
        const std::string message = loadErrorOf(file);
        const std::string place =
            "line " + std::to_string(cases[i].line) + ", column " + std::to_string(cases[i].column);
        // Anchored at the start, so the line and column must come directly after the file name.
        EXPECT_EQ(message.rfind(file.string() + ": " + place + ": ", 0), 0u) << message;
    }
}

// The browser parses the scene an object at a time: each object's text is found between the
// commas and brackets of the root's "objects" array, never inside a string or a nested value.
TEST(SceneParse, FindsEachObjectOfTheRootsArray) {
    struct Case {
        const char* text;
        // No value and an empty list mean different things: without a value there is no usable
        // "objects" array at the root, while an empty list is such an array with nothing in it.
        std::optional<std::vector<std::string>> objects;  // nothing: parsed whole
    };
    // The first rows put brackets, commas and an escaped quote inside strings, and arrays inside
    // elements, where a plain search for a comma would cut too early. The rows without a value
    // have the name at a deeper level, as an element of a root array, over an object, or as part
    // of another key: "x\"objects" ends in the right letters but is a different key. The last
    // row's array is not closed.
    const std::vector<Case> cases = {
        {R"({"objects": [ {"name": "a,b]"}, {"name": "q\"}],"} ]})",
         std::vector<std::string>{R"({"name": "a,b]"})", R"({"name": "q\"}],"})"}},
        {R"({"tags": ["objects"], "objects": [1, [2, 3], {"x": [4, {"objects": [5]}]}], "z": 0})",
         std::vector<std::string>{"1", "[2, 3]", R"({"x": [4, {"objects": [5]}]})"}},
        {R"({"a": "objects", "objects": [true]})", std::vector<std::string>{"true"}},
        {R"({"objects": []})", std::vector<std::string>{}},
        {"{\"objects\": [ \n ]}", std::vector<std::string>{}},
        {R"({"other": {"objects": [1]}})", std::nullopt},
        {R"(["objects", [1]])", std::nullopt},
        {R"({"objects": {"a": [1]}})", std::nullopt},
        {R"({"objects\\": [1], "x\"objects": [2]})", std::nullopt},
        {R"({"objects": [1, 2)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const std::optional<engine::JsonArraySpans> found = engine::findRootArray(text, "objects");
        // The found value is dereferenced below, so a disagreement about whether there is an array
        // has to end the test here.
        ASSERT_EQ(found.has_value(), c.objects.has_value());
        if (!found) continue;
        std::vector<std::string> objects;
        // The pairs are offsets into the text, with end one past the last character.
        for (const auto& [begin, end] : found->elements) {
            const std::string piece = text.substr(begin, end - begin);
            // A span may include the blanks around its element, so they are trimmed before
            // comparing; space and newline are the only ones used in the cases. A span of blanks
            // alone becomes an empty string instead of being dropped, so an element wrongly found
            // in "[ \n ]" would show up.
            const size_t first = piece.find_first_not_of(" \n"), last = piece.find_last_not_of(" \n");
            objects.push_back(first == std::string::npos ? "" : piece.substr(first, last - first + 1));
        }
        EXPECT_EQ(objects, *c.objects);
        // open and close are the offsets of the brackets themselves, not of the first and last
        // character between them.
        EXPECT_EQ(text[found->open], '[');
        EXPECT_EQ(text[found->close], ']');
    }
}

// ---- Good scenes ------------------------------------------------------------------------------

TEST(SceneLoader, AGoodSceneLoadsEveryValueIntoItsField) {
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    // Loaded with no assets root, so the textures, sounds and skins that the scene names must be
    // found without one.
    engine::loadScene(runtime, gameRegistry(), fixtures() / "good_scene.json");
    const engine::Scene& scene = runtime.scene();
    ASSERT_EQ(scene.objects().size(), 4u);

    // Transforms: the rig's pose, and the child placed through it.
    const engine::Ref<engine::GameObject> rig = scene.find("Rig"), target = scene.find("Target");
    ASSERT_TRUE(rig && target);
    // Compared by address: the parent must be the rig's own transform, not one with an equal pose.
    EXPECT_EQ(target->transform()->parent().get(), rig->transform().get());
    // This one point checks all three parts of the rig's pose. Without the scale of 2, z would be
    // 2; without the yaw, x would be 3; without the rig's position the y of 2 would be lost.
    const engine::Vector3 targetWorld = target->transform()->position();
    // (1,2,3) + yaw 90 of (2 * (1,0,0)) = (1,2,3) + (0,0,-2)
    EXPECT_NEAR(targetWorld.x, 1, 1e-5);
    EXPECT_NEAR(targetWorld.y, 2, 1e-5);
    EXPECT_NEAR(targetWorld.z, 1, 1e-5);
    EXPECT_EQ(target->tag(), "Board");
    // The tag that an object has when the scene gives it none.
    EXPECT_EQ(rig->tag(), "Untagged");

    // Mesh, material and a collider sharing the mesh.
    const engine::Ref<engine::MeshRenderer> renderer = target->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->mesh().triangleCount(), 2u);
    // Quarters are exact in binary, so plain equality holds without a tolerance; the last number
    // is the alpha.
    EXPECT_EQ(renderer->color(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
    ASSERT_TRUE(renderer->texture());
    const engine::Ref<engine::Collider> collider = target->GetComponent<engine::Collider>();
    ASSERT_TRUE(collider);
    // Addresses again: a collider with an equal copy of the mesh would fail here.
    EXPECT_EQ(&collider->mesh(), &renderer->mesh());
    EXPECT_EQ(rig->GetComponent<engine::Collider>().get(), nullptr);

    // Engine components.
    runtime.makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->gameObject()->name(), "Eye");
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 50);
    const engine::Ref<board::BoardSegment> segment = target->GetComponent<board::BoardSegment>();
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->score, 7);
    EXPECT_EQ(segment->multiplier, 3);

    const engine::Ref<engine::GameObject> controllerObject = scene.find("Controller");
    ASSERT_TRUE(controllerObject);
    const engine::Ref<game::MatchController> mcRef = controllerObject->GetComponent<game::MatchController>();
    ASSERT_TRUE(mcRef);
    // Checked before the next line reads the volume through it.
    ASSERT_TRUE(mcRef->audio());  // the controller's sounds play through its object's source
    EXPECT_FLOAT_EQ(mcRef->audio()->volume, 0.25f);
    const game::MatchController& mc = *mcRef;

    // Every value in its own field: values differ from each other so a field wired to a wrong
    // member shows.
    EXPECT_EQ(mc.standing().currentPlayer, 2);
    EXPECT_EQ(mc.standing().gameState, 4);
    EXPECT_EQ(mc.standing().dartNumber, 3);
    EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, 0.125f);
    EXPECT_FLOAT_EQ(mc.throwing().verticalAim, -0.5f);
    EXPECT_TRUE(mc.throwing().gaugeRising);
    EXPECT_FLOAT_EQ(mc.flight().flightSpeed, 3.25f);
    EXPECT_FLOAT_EQ(mc.flight().flightProgress, 0.75f);
    EXPECT_FLOAT_EQ(mc.flight().turnPauseDuration, 1.5f);
    EXPECT_FLOAT_EQ(mc.flight().turnPauseTimer, 0.25f);
    EXPECT_EQ(mc.standing().dartScore, 57);
    EXPECT_EQ(mc.standing().playerOneRemaining, 301);
    EXPECT_EQ(mc.standing().playerOneTurnStart, 302);
    EXPECT_EQ(mc.standing().turnTotal, 60);
    EXPECT_EQ(mc.standing().playerTwoRemaining, 501);
    EXPECT_EQ(mc.standing().playerTwoTurnStart, 502);
    EXPECT_EQ(mc.standing().dartMultiplier, 3);
    // 0.7 and 0.6 have no exact binary form, so these are compared within float rounding; the
    // integers and the vectors of small whole numbers can be compared exactly.
    EXPECT_FLOAT_EQ(mc.throwing().verticalGaugeSpeed, 0.7f);
    EXPECT_FLOAT_EQ(mc.throwing().horizontalGaugeSpeed, 0.6f);
    EXPECT_EQ(mc.standing().winner, 1);
    EXPECT_FLOAT_EQ(mc.flight().fallProgress, 0.5f);
    EXPECT_EQ(mc.flight().fallEnd, (engine::Vector3{1, -2, 3}));
    EXPECT_EQ(mc.flight().fallStart, (engine::Vector3{-4, 5, -6}));
    EXPECT_FLOAT_EQ(mc.flight().fallSpeed, 2.0f);
    EXPECT_EQ(mc.flight().fallSpin, (engine::Vector3{240, 0, 90}));
    EXPECT_FLOAT_EQ(mc.throwing().computerDelayTimer, 0.375f);
    EXPECT_FLOAT_EQ(mc.throwing().computerDelay, 1.0f);

    // References: objects, a transform, null, and arrays with null entries.
    EXPECT_EQ(mc.rig().aimMarker.get(), target.get());
    // This null and the one for currentDart reach the same state by different ways: a reference
    // may be null in the scene or be left out of it.
    EXPECT_EQ(mc.rig().dartTarget.get(), nullptr);
    EXPECT_EQ(mc.rig().throwPoint.get(), rig->transform().get());
    EXPECT_EQ(mc.rig().currentDart.get(), nullptr);  // not in the scene: stays null
    // Null and length are checked before the elements are read, as a null array has no elements to
    // index.
    ASSERT_FALSE(mc.rig().playerOneDarts.isNull());
    ASSERT_EQ(mc.rig().playerOneDarts.Length(), 3);
    EXPECT_EQ(mc.rig().playerOneDarts[0].get(), target.get());
    EXPECT_EQ(mc.rig().playerOneDarts[1].get(), nullptr);
    // The third entry shows that the null before it keeps its slot: dropping it would move the rig
    // to index 1 and leave a length of 2.
    EXPECT_EQ(mc.rig().playerOneDarts[2].get(), rig.get());
    EXPECT_TRUE(mc.rig().playerTwoDarts.isNull());  // not in the scene: a null array, not an empty one
    ASSERT_EQ(mc.throwing().computerAimTable.Length(), 3);
    EXPECT_EQ(mc.throwing().computerAimTable[0].str(), "400381");
    EXPECT_TRUE(mc.throwing().computerAimTable[1].isNull());
    // A null string and an empty string are different values here: the second entry is null, the
    // third exists and has length 0. Loading either as the other would fail one of these checks.
    EXPECT_FALSE(mc.throwing().computerAimTable[2].isNull());
    EXPECT_EQ(mc.throwing().computerAimTable[2].Length(), 0);

    // Assets: a path loads once and every use shares it.
    ASSERT_TRUE(mc.art().startScreen);
    // The address of this texture is the reference for the checks below: the renderer, the digit
    // array and both states of the skin's style must point at this one object, not at textures
    // loaded again from the same file.
    const engine::Texture& tiny = *mc.art().startScreen;
    EXPECT_EQ(tiny.name(), "textures/tiny.png");
    EXPECT_EQ(renderer->texture().get(), &tiny);
    // As with the darts, a null entry in an array of textures keeps its place.
    ASSERT_EQ(mc.art().playerOneDigits.Length(), 2);
    EXPECT_EQ(mc.art().playerOneDigits[0].get(), &tiny);
    EXPECT_EQ(mc.art().playerOneDigits[1].get(), nullptr);
    EXPECT_EQ(mc.art().playerOnePanel.get(), nullptr);
    ASSERT_TRUE(mc.art().scoreboardSkin);
    const engine::GUIStyle* go = mc.art().scoreboardSkin->findStyle("Go");
    // findStyle gives a null pointer for an unknown name, so this has to hold before go is used.
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->normal().get(), &tiny);
    EXPECT_EQ(go->active().get(), &tiny);  // no pressed image: the idle one
    EXPECT_EQ(mc.art().scoreboardSkin->styles().size(), 1u);

    // The image as the fixture was made: 3 x 2, rows from the top.
    ASSERT_EQ(tiny.width(), 3);
    ASSERT_EQ(tiny.height(), 2);
    // 3 x 2 pixels of 4 bytes each make 24.
    ASSERT_EQ(tiny.rgba().size(), 24u);
    // Copied into a vector so that the comparison can print both sides. The last pixel has an
    // alpha of 128 and keeps its colour of 10, 20, 30: an image with its colours multiplied by
    // alpha would hold about half of each.
    const std::vector<uint8_t> pixels(tiny.rgba().begin(), tiny.rgba().end());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{255, 0,   0,   255, 0, 255, 0, 255, 0,  0,  255, 255,  //
                                            255, 255, 255, 255, 0, 0,   0, 255, 10, 20, 30,  128}));

    // The sound: 16-bit stereo at 8000 Hz mixed down to mono, past a chunk of odd size.
    ASSERT_TRUE(mc.sounds().dartHitSound);
    EXPECT_EQ(mc.sounds().dartHitSound->name(), "sounds/tiny.wav");
    // The file's own rate is kept; the sound is not resampled on loading.
    EXPECT_EQ(mc.sounds().dartHitSound->sampleRate(), 8000);
    // Frames (16384, 0), (-32768, -32768), (0, 8192), (32767, -32767) over 32768, averaged.
    const std::vector<float> expected = {0.25f, -1.0f, 0.125f, 0.0f};
    // Eight samples in four stereo frames must give four mono ones; the loop indexes both lists,
    // so the sizes have to agree first.
    ASSERT_EQ(mc.sounds().dartHitSound->samples().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(mc.sounds().dartHitSound->samples()[i], expected[i], 1e-6) << i;
}

TEST(SceneLoader, TheRealSceneLoadsWhole) {
    // The same file read as plain JSON is the expected result, so most checks here follow the
    // scene when its values change.
    nlohmann::json document = testing_support::realSceneJson();
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    engine::loadScene(runtime, gameRegistry(), testing_support::realScenePath());
    const engine::Scene& scene = runtime.scene();
    // The loop uses one index for both lists, so they must be equally long before it starts.
    ASSERT_EQ(scene.objects().size(), document["objects"].size());

    // Every object in file order, with its parent, collider and components as the file says.
    for (size_t i = 0; i < scene.objects().size(); ++i) {
        const nlohmann::json& o = document["objects"][i];
        const engine::GameObject& object = *scene.objects()[i];
        SCOPED_TRACE(object.name());
        EXPECT_EQ(object.name(), o["name"].get<std::string>());
        EXPECT_EQ(object.tag(), o.value("tag", std::string("Untagged")));
        const engine::Ref<engine::Transform> parent = object.transform()->parent();
        // Both directions are checked: a parent in the file must be there, and an object without
        // one must stay a root.
        if (o.contains("parent")) {
            ASSERT_TRUE(parent);
            EXPECT_EQ(parent->name(), o["parent"].get<std::string>());
        } else {
            EXPECT_FALSE(parent);
        }
        // Comparing presence with presence catches a collider that was lost as well as one that
        // the file does not ask for. The mesh below is checked the same way.
        EXPECT_EQ(bool(object.GetComponent<engine::Collider>()), o.contains("collider"));
        EXPECT_EQ(bool(object.GetComponent<engine::MeshRenderer>()), o.contains("mesh"));
    }

    // 20 numbers with an inner single, treble, outer single and double each, and the two bulls.
    EXPECT_EQ(scene.componentsOfType<board::BoardSegment>().size(), 20u * 4 + 2);
    const auto controllers = scene.componentsOfType<game::MatchController>();
    // Exactly one controller, which also makes reading the first element below valid.
    ASSERT_EQ(controllers.size(), 1u);
    const game::MatchController& mc = *controllers[0];
    const nlohmann::json& stored = testing_support::controllerJson(document);
    // JSON numbers are held as doubles, so the stored value is narrowed to float first; otherwise
    // the rounding of the field would count as a difference.
    EXPECT_FLOAT_EQ(mc.flight().flightSpeed, stored["flightSpeed"].get<float>());
    EXPECT_FLOAT_EQ(mc.throwing().horizontalGaugeSpeed, stored["horizontalGaugeSpeed"].get<float>());
    EXPECT_FLOAT_EQ(mc.throwing().verticalGaugeSpeed, stored["verticalGaugeSpeed"].get<float>());
    EXPECT_EQ(mc.standing().playerOneRemaining, stored["playerOneRemaining"].get<int>());
    EXPECT_EQ(mc.rig().playerOneDarts.Length(), 3);
    EXPECT_EQ(mc.throwing().computerAimTable.Length(), 21);  // the numbers 1 to 20 and the bull
    runtime.makeCurrent();
    EXPECT_TRUE(engine::Camera::main());
    ASSERT_TRUE(mc.art().scoreboardSkin);
    // The names are the game's own constants, so renaming a style on one side alone, in the skin
    // or in the code, fails here.
    for (const char* style : {game::play301Style, game::play501Style, game::playAgainStyle})
        EXPECT_NE(mc.art().scoreboardSkin->findStyle(style), nullptr) << style;
}

TEST(SceneLoader, ADeepParentChainLoadsAndPlacesItsLeaf) {
    // Deep enough to overflow the stack of a recursive world-pose walk, in a release build and
    // under the address sanitizer alike.
    constexpr int depth = 60000;
    nlohmann::json objects = nlohmann::json::array();
    // Each link names the one before it as its parent, so the last one is reached through the
    // 59999 above it.
    for (int i = 0; i < depth; ++i) {
        nlohmann::json o = {{"name", "Link" + std::to_string(i)}, {"position", {0, 0.5, 0}}, {"rotation", {0, 0, 0}}};
        if (i > 0) o["parent"] = "Link" + std::to_string(i - 1);
        // Moved, as the object is built afresh on each turn and not needed again.
        objects.push_back(std::move(o));
    }
    const fs::path file = testing_support::writeScene({{"objects", objects}}, "SceneLoader.deepChain");
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    engine::loadScene(runtime, gameRegistry(), file);
    // Links are numbered from 0, so the leaf is Link59999.
    const engine::Ref<engine::GameObject> leaf = runtime.scene().find("Link" + std::to_string(depth - 1));
    ASSERT_TRUE(leaf);
    // Every link adds 0.5 to the height, the first one included: 60000 x 0.5 = 30000. The
    // tolerance grows with the depth, 0.06 here, to leave room for rounding that adds up along the
    // chain.
    EXPECT_NEAR(leaf->transform()->position().y, depth * 0.5, 1e-6 * depth);
    // No link turns, so the product of all the rotations must still be the identity, whose w is 1.
    EXPECT_NEAR(leaf->transform()->rotation().w, 1, 1e-9);
}

// A lathe's profile may come down to its axis (a dart's tip) but not past it: a radius below 0
// would turn the mesh inside out.
TEST(SceneLoader, ALatheProfileMayTouchItsAxisButNotCrossIt) {
    // The two tiny values sit right beside zero to show that the limit is exact: 1e-9 loads and
    // -1e-9 is refused, with no tolerance in between.
    for (const double radius : {0.0, 1e-9, -1e-9, -0.001}) {
        SCOPED_TRACE(radius);
        // The radius under test is in the middle point, so the error must name index 1 and not the
        // profile as a whole.
        const nlohmann::json profile = {{0, 0.01}, {0.1, radius}, {0.2, 0.01}};
        const nlohmann::json scene = {
            {"objects", {{{"name", "Barrel"}, {"mesh", {{"primitive", "lathe"}, {"profile", profile}}}}}}};
        const fs::path file = testing_support::writeScene(scene, "SceneLoader.latheRadius");
        // Radii that are allowed are loaded directly, because loadErrorOf counts a scene that
        // loads as a failure.
        if (radius >= 0) {
            Runtime runtime;
            runtime.setErrorStream(nullptr);
            EXPECT_NO_THROW(engine::loadScene(runtime, gameRegistry(), file));
            continue;
        }
        const std::string message = loadErrorOf(file);
        EXPECT_NE(message.find(": /objects/0/mesh/profile/1: "), std::string::npos) << message;
        EXPECT_NE(message.find("a point [z, radius] with a radius of 0 or more"), std::string::npos) << message;
    }
}

TEST(SceneLoader, AssetPathCheck) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Accepted are relative paths with forward slashes, a leading "./" included. Any ".." step is
    // refused, even in "textures/..", which would not leave the assets folder. Backslashes and
    // drive letters are refused on every platform, so a scene accepted on one system is accepted
    // on the others.
    for (const Case& c : std::vector<Case>{{"textures/a.png", true},
                                           {"a.png", true},
                                           {"skins/sub/b.json", true},
                                           {"./textures/a.png", true},
                                           {"", false},
                                           {"/textures/a.png", false},
                                           {"../a.png", false},
                                           {"textures/../../a.png", false},
                                           {"textures/..", false},
                                           {"textures\\a.png", false},
                                           {"C:/a.png", false}}) {
        EXPECT_EQ(engine::isSafeAssetPath(c.path), c.safe) << c.path;
    }
}

// ---- Through the real program -----------------------------------------------------------------

TEST(SceneLoaderProgram, ABrokenSceneExitsWithStatusOneAndOneMessage) {
    const fs::path dir = testing_support::scratchDir("SceneLoaderProgram.broken");
    const fs::path emptyInput = dir / "empty_stdin.txt";
    // Opening and closing the stream creates an empty file. Given as standard input, it ends at
    // once, so the program cannot wait for typing.
    std::ofstream(emptyInput).close();
    for (const char* fixture : {"syntax_error.json", "mistyped_float.json", "not_a_png.json", "duplicate_name.json"}) {
        SCOPED_TRACE(fixture);
        const fs::path scene = fixtures() / fixture;
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        // Output and errors go to separate files, because the checks below treat them differently.
        // The single quotes keep the shell from splitting or expanding the paths.
        const std::string command = "'" + std::string(DARTS_EXECUTABLE) + "' --headless --scene '" + scene.string() +
                                    "' - < '" + emptyInput.string() + "' > '" + out.string() + "' 2> '" + err.string() +
                                    "'";
        const int status = std::system(command.c_str());
        // The exit status has a meaning only if the command ended by exiting. The shell reports a
        // program killed by a signal as a status above 128, so a crash cannot pass for the 1
        // expected below.
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 1) << command;
        // A refused scene must leave standard output empty, so that nobody reading it takes the
        // error for a result.
        EXPECT_EQ(readFile(out), "");
        const std::string message = readFile(err);
        // One message, on one line, naming the file; the same one the loader gives.
        ASSERT_FALSE(message.empty());
        // The first line break must be the last character, which means one line and a complete
        // one.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
        EXPECT_NE(message.find(scene.string()), std::string::npos) << message;
        // Searched for rather than compared whole, so the program may put text of its own around
        // the loader's message.
        EXPECT_NE(message.find(loadErrorOf(scene)), std::string::npos) << message;
    }
}

// Small files that ask for huge work are refused before the memory is taken: the whole program
// stays within a modest peak (it took 1 GB for the lathe, 1.2 GB for the nesting).
TEST(SceneLoaderProgram, SmallScenesAskingForHugeWorkStayWithinMemory) {
    // The scenes are written before any child starts. The third has 40 lathes of 1000 x 64 = 64000
    // vertices: each is within the limit of 65536 for one mesh, so only the running total for the
    // scene, 2560000 against 262144, can stop it. It shows that the total is checked while loading
    // and not after all the meshes are built.
    const std::vector<std::pair<const char*, fs::path>> scenes = {
        {"lathe", latheScene("memoryLathe", 1, 5000, 4096)},
        {"nesting", textScene("memoryNesting", std::string((16 << 20) - 1, '['))},
        {"objects", latheScene("memoryLathes", 40, 1000, 64)},
    };
    for (const auto& [what, scene] : scenes) {
        SCOPED_TRACE(what);
        // Started by fork and exec instead of through a shell, so that the wait below returns the
        // memory use of this one program.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // In the child the exec call replaces the process and returns only on failure. _exit then
        // ends it without running the test program's exit handlers or writing out its copied
        // buffers, and 98 cannot be mistaken for the status 1 that the parent expects.
        if (pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "r", stdin);
            ::execl(DARTS_EXECUTABLE, DARTS_EXECUTABLE, "--headless", "--scene", scene.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(98);
        }
        int status = 0;
        struct rusage usage {};
        // Waits for this very child and fills in its exit status and resource usage together.
        ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
        // A child killed by a signal, for instance for running out of memory, fails here even if
        // its peak was low.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        // Kilobytes; the sanitizer build's own overhead included.
        EXPECT_LT(usage.ru_maxrss, 400 * 1024) << "peak " << usage.ru_maxrss / 1024 << " MB";
    }
}

}  // namespace
