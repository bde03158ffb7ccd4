/*
 * Turns a JSON scene document into objects, components and assets in a Runtime. Text is checked
 * for shape and object count, parsed whole or in timed pieces, and then walked by a Loader: tags
 * first, then the objects, then the assets that components name, then parents and components.
 * Linking waits until all objects exist because references are by name and may point forward. The
 * Loader keeps references into the parsed JSON, so the document must outlive its use. It undoes
 * nothing when it raises an error: what was already added to the Runtime stays there.
 */
#include "engine/io/SceneLoader.h"

#include "engine/core/Camera.h"
#include "engine/core/Mesh.h"
#include "engine/core/Text.h"
#include "engine/io/Assets.h"
#include "engine/io/JsonShape.h"
#include "engine/physics/Physics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace engine {

// The same JSON type as the rest of the program reads and writes, so that the browser's download
// carries one JSON parser, not two.
using json = nlohmann::ordered_json;

// Looks at the spelling alone; resolve deals with links. The colon test refuses drive names such
// as C:, and ".." is refused wherever it stands, even in a/../b, which would end up inside. Whole
// components are compared, so a name like a..b passes.
bool isSafeAssetPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

namespace {

// A JSON value together with its place in the file, so every error can name where it is.
struct Node {
    // A reference into the document: a Node is cheap to pass on, but it cannot be assigned to and
    // must not outlive the JSON it points into.
    const json& value;
    std::string pointer;

    // `at` raises the library's exception for a missing key, which guarded turns into a LoadError.
    // Indexing step by step builds a path such as /objects/3/name for messages.
    Node operator[](const std::string& key) const { return {value.at(key), pointer + "/" + key}; }
    Node operator[](size_t index) const { return {value.at(index), pointer + "/" + std::to_string(index)}; }
    bool has(const std::string& key) const { return value.is_object() && value.contains(key); }
};

// Whether an integer value lies in [low, high]; a huge unsigned value is not read as a negative one.
bool inRange(const json& v, int64_t low, int64_t high) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(high);
    const int64_t i = v.get<int64_t>();
    return i >= low && i <= high;
}

const char* describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "an integer";
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// Finds where the JSON library gave up on a text: it reports the place of a syntax error in the
// exception, but not of a number too large for a double, so the text is read again through this
// handler, which keeps the place of whatever error the parser meets.
struct ErrorPlace final : nlohmann::json_sax<json> {
    size_t position = 0;
    std::string token;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse at the first error; the handlers above return true so that
    // reading goes on until then. `at` is the library's count of bytes read, so it starts from 1,
    // not 0.
    bool parse_error(std::size_t at, const std::string& lastToken, const nlohmann::detail::exception&) override {
        position = at;
        token = lastToken;
        return false;
    }
};

std::string lineAndColumn(const std::string& source, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < source.size(); ++i) {
        if (source[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string cleanParseMessage(const std::string& what) {
    // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, column 2: ...";
    // the place is given by the caller, and the rest may quote broken bytes from the file.
    const size_t colon = what.find("]");
    std::string rest = colon == std::string::npos ? what : what.substr(colon + 1);
    if (const size_t at = rest.find(": "); rest.find("parse error") != std::string::npos && at != std::string::npos)
        rest = rest.substr(at + 2);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    return printable(rest, 200);
}

// A problem of nesting is raised before the parse, the others after it has succeeded, so text that
// is not JSON at all gets the syntax error instead of a complaint about its shape.
json parseJsonText(const std::string& source, const std::filesystem::path& file) {
    const std::optional<JsonShapeProblem> shape = findJsonShapeProblem(source);
    const auto refuse = [&](const JsonShapeProblem& p) {
        return LoadError(file.string() + ": " + lineAndColumnAt(source, p.offset) + ": " + p.what);
    };
    if (shape && shape->beforeParsing) throw refuse(*shape);
    try {
        json document = json::parse(source);
        if (shape) throw refuse(*shape);
        return document;
    } catch (const json::exception& e) {
        ErrorPlace place;
        json::sax_parse(source, &place);
        // A number too large is reported after it has been read: point at its first character.
        size_t at = place.position;
        // 406 is the library's id for a number out of range. The position is then that of the
        // token's last byte: for 1e999 ending at byte 10 the token has 5 bytes, so the start is 10
        // - 4 = 6.
        if (e.id == 406 && place.token.size() < at) at -= place.token.size() - 1;
        throw LoadError(file.string() + ": " + lineAndColumn(source, at) +
                        ": not valid JSON: " + cleanParseMessage(e.what()));
    }
}

json parseJsonFile(const std::filesystem::path& file) {
    return parseJsonText(readTextFile(file, maxTextFileBytes), file);
}

// A scene's objects are counted on the text, before the library builds them: 16 MB of small
// objects would take gigabytes as parsed JSON.
void checkObjectCount(size_t count, const std::filesystem::path& file) {
    if (count > maxSceneObjects)
        throw LoadError(file.string() + ": the scene has " + std::to_string(count) +
                        " objects, more than the limit of " + std::to_string(maxSceneObjects));
}

// The count is taken only from a text without shape problems, as the spans mean little otherwise.
// A text without a root array "objects" is not refused here: beginDocument says what is wrong.
json parseSceneText(const std::string& text, const std::filesystem::path& file) {
    if (!findJsonShapeProblem(text))
        if (const std::optional<JsonArraySpans> objects = findRootArray(text, "objects"))
            checkObjectCount(objects->elements.size(), file);
    return parseJsonText(text, file);
}

// Loads one document, in one go or in steps. begin comes first and sets objects_ and count_; step
// then moves the cursors created_, assetsLoaded_ and linked_, so that a call resumes where the
// last one stopped. loadSkin makes a second Loader for a skin file, used for its checks and its
// asset lookup and not stepped.
class Loader {
public:
    Loader(Runtime& runtime, const ComponentRegistry& registry, std::filesystem::path file, std::filesystem::path root)
        : runtime_(runtime), registry_(registry), file_(std::move(file)), root_(std::move(root)) {}

    // The parsed document is a temporary that lives until the inner load returns, which is long
    // enough because that call runs the whole load.
    void load() { load(parseSceneText(readTextFile(file_, maxTextFileBytes), file_)); }

    // A parsed document loaded in steps: begin, then step until it answers true. The document
    // must outlive the loader.
    void begin(const json& document) {
        guarded([&] {
            const Node root{document, ""};
            beginDocument(root);
        });
    }
    // Creates, then links, objects until `until` (at least one object a call); true once the
    // whole scene is in.
    bool step(std::chrono::steady_clock::time_point until) {
        // time_point::max() stands for no limit, and the clock is then not read. The test comes
        // after a unit of work, so a budget already spent still gets one done and repeated calls
        // make progress.
        const auto timeUp = [until] {
            return until != std::chrono::steady_clock::time_point::max() && std::chrono::steady_clock::now() >= until;
        };
        guarded([&] {
            while (created_ < count_) {
                createObject((*objects_)[created_++]);
                if (timeUp()) return;
            }
            // Reached only when all objects exist. Listing is one untimed unit; a flag marks it
            // done, since a scene whose components name no assets leaves the list empty.
            if (!assetsListed_) listAssets();
            while (assetsLoaded_ < assets_.size()) {
                preload(assets_[assetsLoaded_++]);
                if (timeUp()) return;
            }
            // At first each object is the root of its own tree. The size test keeps a later call
            // from resetting roots that linking has already joined.
            if (rootOf_.size() != count_) {
                rootOf_.resize(count_);
                std::iota(rootOf_.begin(), rootOf_.end(), size_t{0});
            }
            while (linked_ < count_) {
                linkObject((*objects_)[linked_], linked_);
                ++linked_;
                if (timeUp()) return;
            }
        });
        return linked_ == count_;
    }
    void loadText(const std::string& source) {
        if (source.size() > maxTextFileBytes)
            throw LoadError(file_.string() + ": larger than the limit of " + std::to_string(maxTextFileBytes >> 20) +
                            " MB");
        load(parseSceneText(source, file_));
    }

private:
    void load(const json& document) {
        begin(document);
        step(std::chrono::steady_clock::time_point::max());
    }

    // Catches only the JSON library's exceptions; a LoadError raised inside passes through as it
    // is, with the place it already names.
    template <class F>
    void guarded(F f) {
        try {
            f();
        } catch (const json::exception& e) {
            // Every value is checked before it is read, so this is a gap in those checks; it is
            // still reported as a load error of this file, never as the library's own.
            throw LoadError(file_.string() + ": " + cleanParseMessage(e.what()));
        }
    }

    // A finished message reads like scene.json: /objects/3/name: expected a string, found null.
    // The document itself has an empty pointer and is shown as "/".
    [[noreturn]] void fail(const Node& at, const std::string& what) const {
        throw LoadError(file_.string() + ": " + (at.pointer.empty() ? "/" : at.pointer) + ": " + what);
    }
    [[noreturn]] void expected(const Node& at, const std::string& what) const {
        fail(at, "expected " + what + ", found " + describe(at.value));
    }

    // Refuses any key of an object that is not one of `known`: a misspelt key would otherwise be
    // silently ignored and its value lost.
    void onlyKeys(const Node& n, std::initializer_list<const char*> known) const {
        for (const auto& item : n.value.items()) {
            bool found = false;
            for (const char* k : known) found = found || item.key() == k;
            if (!found) {
                const std::string list = std::accumulate(
                    known.begin(), known.end(), std::string(),
                    [](const std::string& a, const char* b) { return a.empty() ? std::string(b) : a + ", " + b; });
                fail(n[item.key()], "unknown key '" + printable(item.key()) + "' (expected one of: " + list + ")");
            }
        }
    }

    // A field holding null counts as present, so it passes here and is left to the check of
    // whatever reads it.
    Node require(const Node& object, const std::string& key) const {
        if (!object.has(key)) fail(object, "missing field '" + key + "'");
        return object[key];
    }
    std::string string(const Node& n) const {
        if (!n.value.is_string()) expected(n, "a string");
        return n.value.get<std::string>();
    }
    double number(const Node& n) const {
        if (!n.value.is_number()) expected(n, "a number");
        return n.value.get<double>();
    }
    Vector3 vector3(const Node& n) const {
        if (!n.value.is_array() || n.value.size() != 3) expected(n, "an array of three numbers");
        return {number(n[0]), number(n[1]), number(n[2])};
    }
    const json& array(const Node& n) const {
        if (!n.value.is_array()) expected(n, "an array");
        return n.value;
    }

    // ---- Assets ahead of the components, for a load in steps ----

    // The match controller alone names some eighty images and sounds: loaded with it, they would
    // make one long step. The assets the components name are listed from the document and
    // loaded one at a time first; the components then find them loaded. Whatever is wrong with
    // a value is left for the component to report, so errors come in scene order as ever.
    enum class AssetKind { Texture, Clip, Skin };
    struct NamedAsset {
        Node at;
        AssetKind kind;
    };

    // Every string a component gives (or a list of them) that names an image (.png), a sound
    // (.wav) or a skin (.json): the kinds of file only asset fields name.
    void listAssets() {
        assetsListed_ = true;
        const auto named = [this](const Node& at) {
            if (!at.value.is_string()) return;
            const std::string& text = at.value.get_ref<const std::string&>();
            // Something must precede the suffix: a.png matches with 5 characters against 4, while
            // .png alone does not. The comparison is exact, so capitals do not match.
            const auto endsWith = [&](const char* end) {
                const size_t n = std::strlen(end);
                return text.size() > n && text.compare(text.size() - n, n, end) == 0;
            };
            if (endsWith(".png")) assets_.push_back({at, AssetKind::Texture});
            if (endsWith(".wav")) assets_.push_back({at, AssetKind::Clip});
            if (endsWith(".json")) assets_.push_back({at, AssetKind::Skin});
        };
        for (size_t i = 0; i < count_; ++i) {
            const Node object = (*objects_)[i];
            if (!object.has("components") || !object.value["components"].is_array()) continue;
            const Node components = object["components"];
            for (size_t c = 0; c < components.value.size(); ++c) {
                const Node component = components[c];
                if (!component.value.is_object()) continue;
                for (const auto& [key, value] : component.value.items()) {
                    if (key == "type") continue;
                    // Strings are looked for in the field itself and one list deep, which matches
                    // the asset fields that assign can fill: a single asset or an array of them.
                    named(component[key]);
                    if (value.is_array())
                        for (size_t k = 0; k < value.size(); ++k) named(component[key][k]);
                }
            }
        }
    }

    void preload(const NamedAsset& named) {
        if (!named.at.value.is_string()) return;
        // The results are dropped here because what matters is the entry each leaves in cache_ and
        // in the store. A failed load leaves none in cache_, so the component's own request tries
        // again and raises the error with its place.
        try {
            switch (named.kind) {
                case AssetKind::Texture:
                    asset<Texture>(named.at);
                    break;
                case AssetKind::Clip:
                    asset<AudioClip>(named.at);
                    break;
                case AssetKind::Skin:
                    asset<GUISkin>(named.at);
                    break;
            }
        } catch (const LoadError&) {
            // The component that names it says what is wrong, in its turn.
        }
    }

    // Tags are declared before any object is made, because createObject refuses a tag that is not
    // declared.
    void beginDocument(const Node& root) {
        if (!root.value.is_object()) expected(root, "an object with 'objects'");
        onlyKeys(root, {"tags", "objects"});
        if (root.has("tags")) {
            const Node tags = root["tags"];
            for (size_t i = 0; i < array(tags).size(); ++i) runtime_.scene().declareTag(string(tags[i]));
        }
        // This is emplace, not assignment: Node holds a reference and has no assignment operator.
        // The new Node refers into the document itself, so it stays valid after `root` is gone.
        objects_.emplace(require(root, "objects"));
        count_ = array(*objects_).size();
        // Counted here too, since the count on the text misses a key spelt with escapes.
        if (count_ > maxSceneObjects)
            fail(*objects_,
                 std::to_string(count_) + " objects, more than the limit of " + std::to_string(maxSceneObjects));
    }

    void createObject(const Node& n) {
        if (!n.value.is_object()) expected(n, "an object");
        onlyKeys(n, {"name", "tag", "parent", "position", "rotation", "scale", "static", "mesh", "material", "collider",
                     "components"});
        // These checks come before the object is made, so a refusal here adds nothing to the
        // scene. Names must be unique because parents and component fields refer to objects by
        // name alone.
        const std::string name = string(require(n, "name"));
        if (name.empty()) fail(n["name"], "an object name may not be empty");
        if (runtime_.scene().find(name)) fail(n["name"], "the object name '" + printable(name) + "' is used twice");
        if (n.has("material") && !n.has("mesh")) fail(n["material"], "a material needs the object's 'mesh'");
        GameObject& object = runtime_.scene().createObject(name);
        // linkObject pairs the n-th entry of the document with the n-th object of the scene. This
        // holds only if the scene has no objects when loading starts and nothing adds, removes or
        // reorders them between steps.
        indexOf_.emplace(object.transform().get(), runtime_.scene().objects().size() - 1);

        if (n.has("tag")) {
            const std::string tag = string(n["tag"]);
            if (!runtime_.scene().isTagDeclared(tag))
                fail(n["tag"], "the tag '" + printable(tag) + "' is not declared in 'tags'");
            object.setTagUnchecked(tag);
        }
        Transform& t = *object.transform();
        if (n.has("position")) t.setLocalPosition(vector3(n["position"]));
        if (n.has("rotation")) t.setLocalRotation(Quaternion::Euler(vector3(n["rotation"])));
        if (n.has("scale")) t.setLocalScale(vector3(n["scale"]));
        if (n.has("static")) {
            if (!n["static"].value.is_boolean()) expected(n["static"], "true or false");
            object.setStatic(n["static"].value.get<bool>());
        }

        // Kept past the renderer so that a collider given as "mesh" shares it. The shared mesh is
        // counted once against the vertex limits; a collider with its own description is counted
        // as another mesh.
        std::shared_ptr<const Mesh> mesh;
        if (n.has("mesh")) {
            mesh = std::make_shared<const Mesh>(countedMesh(n["mesh"]));
            // A colour of three numbers leaves the fourth at 1, the default. Without a material
            // the renderer gets white, no texture and the matte finish.
            std::array<float, 4> color{1, 1, 1, 1};
            Ref<Texture> texture;
            Finish finish = Finish::Matte;
            if (n.has("material")) {
                const Node material = n["material"];
                if (!material.value.is_object()) expected(material, "an object");
                onlyKeys(material, {"color", "texture", "finish"});
                if (material.has("color")) {
                    const Node c = material["color"];
                    if (!c.value.is_array() || (c.value.size() != 3 && c.value.size() != 4))
                        expected(c, "an array of three or four numbers from 0 to 1");
                    for (size_t k = 0; k < c.value.size(); ++k) color[k] = static_cast<float>(number(c[k]));
                }
                // This loads during the creation pass, as listAssets looks only at components, so
                // an object with a new texture makes a longer unit of work.
                if (material.has("texture")) texture = asset<Texture>(material["texture"]);
                if (material.has("finish")) finish = finishOf(material["finish"]);
            }
            object.AddComponent<MeshRenderer>(mesh, color, texture, finish);
        }
        if (n.has("collider")) {
            const Node c = n["collider"];
            if (c.value.is_string() && c.value == "mesh") {
                if (!mesh) fail(c, "a mesh collider needs the object's 'mesh'");
                object.AddComponent<Collider>(mesh);
            } else if (c.value.is_object()) {
                object.AddComponent<Collider>(std::make_shared<const Mesh>(countedMesh(c)));
            } else {
                expected(c, "\"mesh\" or a mesh description");
            }
        }
    }

    Finish finishOf(const Node& n) const {
        const std::string name = string(n);
        const std::pair<const char*, Finish> finishes[] = {{"matte", Finish::Matte},
                                                           {"sisal", Finish::Sisal},
                                                           {"metal", Finish::Metal},
                                                           {"wood", Finish::Wood},
                                                           {"shadow", Finish::Shadow}};
        for (const auto& [known, finish] : finishes)
            if (name == known) return finish;
        fail(n, "unknown finish '" + printable(name) + "' (expected matte, sisal, metal, wood or shadow)");
    }

    // A mesh, counted against the scene's limit of vertices.
    Mesh countedMesh(const Node& n) {
        Mesh mesh = buildMesh(n);
        // The single mesh is checked before it joins the total, so the scene's sum passes its
        // limit by at most one allowed mesh before the load is refused.
        if (mesh.vertices.size() > maxMeshVertices)
            fail(n, "a mesh of " + std::to_string(mesh.vertices.size()) + " vertices, more than the limit of " +
                        std::to_string(maxMeshVertices));
        sceneVertices_ += mesh.vertices.size();
        if (sceneVertices_ > maxSceneVertices)
            fail(n,
                 "the scene's meshes come to more than the limit of " + std::to_string(maxSceneVertices) + " vertices");
        return mesh;
    }

    // Each branch first refuses keys of other primitives, so a cone given a width fails instead of
    // ignoring it. The mesh returned here has not been counted yet; callers go through
    // countedMesh.
    Mesh buildMesh(const Node& n) const {
        if (!n.value.is_object()) expected(n, "a mesh description");
        const std::string primitive = string(require(n, "primitive"));
        auto num = [&](const char* key) { return number(require(n, key)); };
        auto count = [&](const char* key, int fallback) {
            if (!n.has(key)) return fallback;
            const Node c = n[key];
            if (!c.value.is_number_integer() || !inRange(c.value, 1, 4096)) expected(c, "an integer from 1 to 4096");
            return c.value.get<int>();
        };
        if (primitive == "quad") {
            onlyKeys(n, {"primitive", "width", "height", "uv"});
            if (!n.has("uv")) return primitives::quad(num("width"), num("height"));
            const Node uv = n["uv"];
            if (!uv.value.is_array() || uv.value.size() != 4) expected(uv, "an array of four numbers u0, v0, u1, v1");
            std::array<float, 4> rect{};
            for (size_t k = 0; k < 4; ++k) rect[k] = static_cast<float>(number(uv[k]));
            return primitives::quad(num("width"), num("height"), rect);
        }
        if (primitive == "lathe") {
            onlyKeys(n, {"primitive", "profile", "sides"});
            const Node profile = require(n, "profile");
            // Checked before a vertex is made: 5000 points of 4096 sides would be 20 million.
            const int sides = count("sides", 12);
            const size_t pointCount = array(profile).size();
            if (pointCount * size_t(std::max(sides, 3)) > maxMeshVertices)
                fail(n, "a lathe of " + std::to_string(pointCount) + " profile points times " + std::to_string(sides) +
                            " sides, more than the limit of " + std::to_string(maxMeshVertices) + " vertices");
            std::vector<std::array<double, 2>> points;
            for (size_t i = 0; i < pointCount; ++i) {
                const Node p = profile[i];
                // The order matters: the size is known to be 2 before p[1] is read. The first
                // number may be negative, the radius may not.
                if (!p.value.is_array() || p.value.size() != 2 || number(p[1]) < 0)
                    expected(p, "a point [z, radius] with a radius of 0 or more");
                points.push_back({number(p[0]), number(p[1])});
            }
            if (points.size() < 2) fail(profile, "a lathe profile needs two points or more");
            return primitives::lathe(points, sides);
        }
        if (primitive == "annularSector") {
            onlyKeys(n, {"primitive", "innerRadius", "outerRadius", "startAngle", "endAngle", "segments"});
            return primitives::annularSector(num("innerRadius"), num("outerRadius"), num("startAngle"), num("endAngle"),
                                             count("segments", 8));
        }
        if (primitive == "cylinder" || primitive == "cone") {
            onlyKeys(n, {"primitive", "radius", "length", "sides"});
            return primitive == "cone" ? primitives::cone(num("radius"), num("length"), count("sides", 12))
                                       : primitives::cylinder(num("radius"), num("length"), count("sides", 12));
        }
        if (primitive == "box") {
            onlyKeys(n, {"primitive", "size"});
            return primitives::box(vector3(require(n, "size")));
        }
        fail(n["primitive"], "unknown mesh primitive '" + printable(primitive) +
                                 "' (expected quad, annularSector, cylinder, cone, box or lathe)");
    }

    // null gives an empty reference, while a name that is not found is an error. It relies on all
    // objects being created, so it is called only from the linking pass.
    Ref<GameObject> objectRef(const Node& n) const {
        if (n.value.is_null()) return nullptr;
        const std::string name = string(n);
        const Ref<GameObject> found = runtime_.scene().find(name);
        if (!found) fail(n, "no object named '" + printable(name) + "' in the scene");
        return found;
    }

    // Objects are linked in scene order, each to its parent once. The objects form a forest, and
    // rootOf_ (a union-find with path halving) knows each tree's root, so a parent whose root is
    // the object itself would close a loop. Walking the chain up instead would take quadratic
    // time on a long chain.
    size_t treeRoot(size_t i) {
        while (rootOf_[i] != i) i = rootOf_[i] = rootOf_[rootOf_[i]];
        // For a chain 0 to 1 to 2 to 3, asking for 0 first points 0 at 2, then moves to 2 and on
        // to 3, so the next walk is shorter.
        return i;
    }

    // Parent first, then components in file order. An object not yet linked is still its own root,
    // which is what makes the loop test work: when A (0) has taken B (1) as parent, rootOf_[0] is
    // 1; if B then names A, treeRoot(0) is 1, B's own index, and the link is refused. An object
    // naming itself is caught the same way.
    void linkObject(const Node& n, size_t index) {
        GameObject& object = *runtime_.scene().objects()[index];
        if (n.has("parent")) {
            const Node p = n["parent"];
            const Ref<GameObject> parent = objectRef(p);
            if (parent) {
                const size_t parentIndex = indexOf_.at(parent->transform().get());
                const size_t root = treeRoot(parentIndex);
                if (root == index) fail(p, "parenting '" + printable(object.name()) + "' here makes a loop");
                // Stores the tree's root, not the direct parent, so later walks start near the
                // top; the real parent is set on the transform.
                rootOf_[index] = root;
                object.transform()->setParent(parent->transform());
            }
        }
        if (!n.has("components")) return;
        const Node components = n["components"];
        for (size_t i = 0; i < array(components).size(); ++i) addComponent(components[i], object);
    }

    // Fields are written straight into a component that is already attached, in the order of the
    // file, so an error leaves the component attached with the earlier fields set.
    void addComponent(const Node& n, GameObject& object) {
        if (!n.value.is_object()) expected(n, "a component object with a 'type'");
        const Node typeNode = require(n, "type");
        const std::string typeName = string(typeNode);
        const ComponentType* type = registry_.find(typeName);
        if (!type) fail(typeNode, "unknown component type '" + printable(typeName) + "'");
        // Counted before the comparison, so exactly maxSceneComponents are allowed. The count runs
        // over the whole scene, not per object.
        if (++components_ > maxSceneComponents)
            fail(n, "more than the limit of " + std::to_string(maxSceneComponents) + " components in the scene");
        Component& component = object.attach(type->create());
        for (const auto& [key, value] : n.value.items()) {
            if (key == "type") continue;
            const FieldInfo* info = type->findField(key);
            const Node at = n[key];
            if (!info) fail(at, typeName + " has no field '" + printable(key) + "'");
            const FieldSlot slot = info->slot(component);
            // Only a number is tested here; a value of another type goes on to assign, which says
            // what was expected. A float field is tested whether or not `limited` is set, an
            // integer field only when it is.
            if (std::holds_alternative<float*>(slot) && at.value.is_number() &&
                !(std::isfinite(at.value.get<double>()) && info->allows(at.value.get<double>())))
                fail(at, typeName + "." + key + " must be a number " + (info->lowExcluded ? "above " : "from ") +
                             shortNumber(info->low) + " to " + shortNumber(info->high) + ", not " + at.value.dump());
            if (std::holds_alternative<int32_t*>(slot) && info->limited && at.value.is_number_integer() &&
                !info->allows(at.value.get<double>()))
                fail(at, typeName + "." + key + " must be a whole number " + (info->lowExcluded ? "above " : "from ") +
                             shortNumber(info->low) + " to " + shortNumber(info->high) + ", not " + at.value.dump());
            assign(at, slot);
        }
    }

    // %g gives at most six significant digits and drops trailing zeros: 0.5 stays 0.5 and 1000000
    // becomes 1e+06. The longest result is well under 32 characters.
    static std::string shortNumber(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    // The type of pointer held by the slot picks the assignTo overload, and each alternative must
    // have one, so a new kind of field needs a new overload before this compiles.
    void assign(const Node& n, FieldSlot slot) {
        std::visit([&](auto* target) { assignTo(n, *target); }, slot);
    }

    // A value such as 2.0 is held by the library as floating point and is refused, even though it
    // is whole. 3000000000 is an integer but is over 2147483647, so it is refused instead of
    // wrapping.
    void assignTo(const Node& n, int32_t& out) const {
        if (!n.value.is_number_integer()) expected(n, "an integer");
        if (!inRange(n.value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
            fail(n, "expected a 32-bit integer, found " + n.value.dump());
        out = n.value.get<int32_t>();
    }
    void assignTo(const Node& n, float& out) const { out = static_cast<float>(number(n)); }
    void assignTo(const Node& n, bool& out) const {
        if (!n.value.is_boolean()) expected(n, "true or false");
        out = n.value.get<bool>();
    }
    void assignTo(const Node& n, Vector3& out) const { out = vector3(n); }
    void assignTo(const Node& n, Ref<GameObject>& out) const { out = objectRef(n); }
    void assignTo(const Node& n, Ref<Transform>& out) const {
        const Ref<GameObject> object = objectRef(n);
        out = object ? object->transform() : nullptr;
    }
    // The items are gathered first and `out` is set at the end, so a bad entry leaves the field as
    // it was. null for the whole field gives a null array; null for one entry gives a null element
    // and keeps the later indices.
    void assignTo(const Node& n, Array<Ref<GameObject>>& out) const {
        if (n.value.is_null()) return void(out = nullptr);
        std::vector<Ref<GameObject>> items;
        for (size_t i = 0; i < array(n).size(); ++i) items.push_back(objectRef(n[i]));
        out = Array<Ref<GameObject>>(std::move(items));
    }
    void assignTo(const Node& n, Array<String>& out) const {
        if (n.value.is_null()) return void(out = nullptr);
        std::vector<String> items;
        for (size_t i = 0; i < array(n).size(); ++i)
            items.push_back(n[i].value.is_null() ? String() : String(string(n[i])));
        out = Array<String>(std::move(items));
    }
    // Unlike the overloads above this is not const, because asset may load a file and add to
    // cache_.
    void assignTo(const Node& n, Ref<Texture>& out) { out = n.value.is_null() ? nullptr : asset<Texture>(n); }
    void assignTo(const Node& n, Array<Ref<Texture>>& out) {
        if (n.value.is_null()) return void(out = nullptr);
        std::vector<Ref<Texture>> items;
        for (size_t i = 0; i < array(n).size(); ++i)
            items.push_back(n[i].value.is_null() ? nullptr : asset<Texture>(n[i]));
        out = Array<Ref<Texture>>(std::move(items));
    }
    void assignTo(const Node& n, Ref<AudioClip>& out) { out = n.value.is_null() ? nullptr : asset<AudioClip>(n); }
    void assignTo(const Node& n, Ref<GUISkin>& out) { out = n.value.is_null() ? nullptr : asset<GUISkin>(n); }

    // ---- Assets, loaded once per path ----

    // The file's full path, checked to lie inside the assets folder; `canonical` is set to the
    // path with every link and "." or ".." resolved, which names the file however it is written.
    // The file need not exist: an asset made in code may stand in the store under its name.
    std::filesystem::path resolve(const Node& n, const std::string& path, std::string& canonical) const {
        if (!isSafeAssetPath(path))
            fail(n,
                 "the asset path '" + printable(path) + "' must be relative to the assets folder and stay inside it");
        const std::filesystem::path full = root_ / path;
        std::error_code ec;
        // A link inside the folder may still point out of it. Each folder is resolved once (a
        // scene names a hundred images in one folder, and in the browser every step of resolving
        // a path is a call out to JavaScript); a file that is itself a link is resolved whole.
        const auto canonicalFolder = [&](const std::filesystem::path& folder) -> const std::filesystem::path& {
            // The lambda returns references into a std::map, which does not move its elements when
            // it grows, so canonicalRoot stays valid when the file's own folder is inserted next.
            auto it = canonicalFolders_.find(folder.native());
            if (it == canonicalFolders_.end())
                it = canonicalFolders_.emplace(folder.native(), std::filesystem::weakly_canonical(folder, ec)).first;
            return it->second;
        };
        const std::filesystem::path& canonicalRoot = canonicalFolder(root_);
        const std::filesystem::path canonicalFile = std::filesystem::is_symlink(full, ec)
                                                        ? std::filesystem::weakly_canonical(full, ec)
                                                        : canonicalFolder(full.parent_path()) / full.filename();
        // With the root /game/assets, a file /game/assets/img/a.png becomes img/a.png and passes,
        // while /game/other/a.png becomes ../other/a.png and is refused. An empty result means
        // that no relative path exists.
        const auto rel = canonicalFile.lexically_relative(canonicalRoot);
        if (rel.empty() || *rel.begin() == "..")
            fail(n, "the asset path '" + printable(path) + "' leads out of the assets folder");
        // There are two results: the resolved path is the key in the asset store, the path as
        // given is the one to open.
        canonical = canonicalFile.string();
        return full;
    }

    // Looks in cache_ by the path as written, then in the runtime's store by the resolved path,
    // then on disk. An asset already held may be of another kind, which dynamic_cast detects by
    // giving null. A path enters cache_ only once the asset is there and of the right kind, so a
    // failed request can be repeated.
    template <class T>
    Ref<T> asset(const Node& n) {
        const std::string path = string(n);
        if (auto it = cache_.find(path); it != cache_.end()) {
            if (auto* typed = dynamic_cast<T*>(it->second)) return typed;
            fail(n, "the asset '" + printable(path) + "' is already used as another kind of asset");
        }
        std::string canonical;
        const std::filesystem::path full = resolve(n, path, canonical);
        // One asset per file, kept in the runtime's store (which other games may share): a path
        // written another way, or a file another game has loaded, is not read again.
        Object* stored = runtime_.assetStore().find(canonical);
        if (!stored) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(full, ec))
                fail(n, "asset file '" + printable(path) + "' not found in " + root_.string());
            try {
                std::unique_ptr<Object> read;
                size_t bytes = 0;  // a skin's textures are counted on their own
                // The branches are chosen at compile time, since the loaders return different
                // types. A texture of 1024 by 1024 counts as 4 MB at four bytes a pixel, whatever
                // its file size.
                if constexpr (std::is_same_v<T, Texture>) {
                    auto texture = loadTexture(full, path);
                    bytes = decodedBytes(*texture);
                    read = std::move(texture);
                } else if constexpr (std::is_same_v<T, AudioClip>) {
                    auto clip = loadAudioClip(full, path);
                    bytes = decodedBytes(*clip);
                    read = std::move(clip);
                } else {
                    read = loadSkin(full, path);
                }
                // The reservation comes before the store takes the asset, so one that does not fit
                // is freed and cannot be found later. The message rounds up to whole megabytes: a
                // single byte reads as 1 MB.
                if (!runtime_.assetStore().reserve(bytes, maxSceneAssetBytes))
                    throw LoadError(full.string() + ": with its " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
                                    " MB the scene's assets would come to more than the limit of " +
                                    std::to_string(maxSceneAssetBytes >> 20) + " MB");
                stored = &runtime_.assetStore().add(canonical, std::move(read));
            } catch (const LoadError& e) {
                // Adds the place in this document to an error from the loaders, from a skin file
                // or from the limit above, so the message also tells where the asset was asked
                // for.
                fail(n, e.what());
            }
        }
        T* loaded = dynamic_cast<T*>(stored);
        if (!loaded) fail(n, "the asset '" + printable(path) + "' is already used as another kind of asset");
        cache_[path] = loaded;
        return loaded;
    }

    // A skin file: {"styles": {"Name": {"normal": "texture.png", "active": "texture.png"}, ...}}.
    std::unique_ptr<GUISkin> loadSkin(const std::filesystem::path& full, const std::string& path) {
        const json document = parseJsonFile(full);
        // Errors inside the skin name the skin file; its textures resolve against the same root.
        Loader inner(runtime_, registry_, full, root_);
        // Starts from the paths already looked up, so that textures shared with the scene are not
        // resolved again; the new ones are merged back at the end. insert leaves existing entries
        // alone.
        inner.cache_ = cache_;
        auto skin = std::make_unique<GUISkin>(path);
        const Node root{document, ""};
        if (!document.is_object()) inner.expected(root, "an object with 'styles'");
        inner.onlyKeys(root, {"styles"});
        const Node styles = inner.require(root, "styles");
        if (!styles.value.is_object()) inner.expected(styles, "an object of named styles");
        for (const auto& [name, value] : styles.value.items()) {
            const Node style = styles[name];
            if (!value.is_object()) inner.expected(style, "a style object with 'normal'");
            inner.onlyKeys(style, {"normal", "active"});
            const Ref<Texture> normal = inner.asset<Texture>(inner.require(style, "normal"));
            const Ref<Texture> active = style.has("active") ? inner.asset<Texture>(style["active"]) : normal;
            skin->addStyle(GUIStyle(name, normal, active));
        }
        for (const auto& [k, v] : inner.cache_) cache_.insert({k, v});
        return skin;
    }

    // Both references are borrowed: the runtime and the registry must outlive the loader.
    Runtime& runtime_;
    const ComponentRegistry& registry_;
    std::filesystem::path file_;
    std::filesystem::path root_;
    // Keyed by the path as written. The pointers do not own: the assets belong to the runtime's
    // store.
    std::map<std::string, Object*> cache_;
    mutable std::map<std::string, std::filesystem::path> canonicalFolders_;
    std::unordered_map<const Transform*, size_t> indexOf_;  // scene order of each object
    std::vector<size_t> rootOf_;
    size_t sceneVertices_ = 0;
    size_t components_ = 0;
    // Where a load in steps has got to: every object is created, then every one linked.
    std::optional<Node> objects_;
    // linked_ stays 0 until created_ has reached count_ and the listed assets have been gone
    // through.
    size_t count_ = 0, created_ = 0, linked_ = 0;
    std::vector<NamedAsset> assets_;
    size_t assetsLoaded_ = 0;
    bool assetsListed_ = false;
};

}  // namespace

void loadScene(Runtime& runtime, const ComponentRegistry& registry, const std::filesystem::path& sceneFile,
               const std::filesystem::path& assetsRoot) {
    // A scene given as plain scene.json has an empty parent path; "." then stands for the current
    // folder, so that there is a root to resolve asset paths against.
    const std::filesystem::path root = assetsRoot.empty() ? sceneFile.parent_path() : assetsRoot;
    Loader(runtime, registry, sceneFile, root.empty() ? std::filesystem::path(".") : root).load();
}

// The file name is kept with the JSON because later loads need it for error messages and, when no
// assets root is given, for its folder.
struct ParsedScene::Document {
    std::filesystem::path file;
    json value;
};

ParsedScene::ParsedScene(std::unique_ptr<Document> document) : document_(std::move(document)) {}
ParsedScene::~ParsedScene() = default;
const std::filesystem::path& ParsedScene::file() const { return document_->file; }

// Needs no Runtime, and loading only reads the document, so one result can be loaded many times.
std::shared_ptr<const ParsedScene> parseSceneFile(const std::filesystem::path& sceneFile) {
    auto document = std::make_unique<ParsedScene::Document>();
    document->file = sceneFile;
    document->value = parseSceneText(readTextFile(sceneFile, maxTextFileBytes), sceneFile);
    return std::shared_ptr<const ParsedScene>(new ParsedScene(std::move(document)));
}

// `text` must stay unchanged while pieces remain, because the spans in `objects` are offsets into
// it. `parsed` counts the elements already taken and `begun` tells whether `document` holds the
// parts around them.
struct SceneParse::Work {
    std::filesystem::path file;
    std::string text;
    std::optional<JsonArraySpans> objects;  // parsed piece by piece; without, the text at once
    json document;
    size_t parsed = 0;
    bool begun = false;
};

// Reading the file and scanning its text happen here, outside any step's budget; an unreadable
// file or too many objects raises LoadError from the constructor.
SceneParse::SceneParse(const std::filesystem::path& sceneFile) : work_(new Work) {
    work_->file = sceneFile;
    work_->text = readTextFile(sceneFile, maxTextFileBytes);
    // A text with a problem of shape goes to the whole parse, which reports it as it always has.
    if (!findJsonShapeProblem(work_->text)) work_->objects = findRootArray(work_->text, "objects");
    if (work_->objects) checkObjectCount(work_->objects->elements.size(), sceneFile);
}

SceneParse::~SceneParse() = default;

bool SceneParse::step(std::chrono::steady_clock::duration budget) {
    // Must come first: work_ is gone once the parse is finished.
    if (parsed_) return true;
    Work& w = *work_;
    const auto until = std::chrono::steady_clock::now() + budget;
    // Takes the document by value, so that it no longer depends on `w`, which work_.reset()
    // destroys. After this call `w` must not be touched.
    const auto finish = [&](json document) {
        auto parsed = std::make_unique<ParsedScene::Document>();
        parsed->file = w.file;
        parsed->value = std::move(document);
        parsed_.reset(new ParsedScene(std::move(parsed)));
        work_.reset();
        return true;
    };
    // Text with a problem of shape, or without the array, is parsed in one go whatever the budget.
    // That either raises the error or gives a document that beginDocument will judge.
    if (!w.objects) return finish(parseJsonText(w.text, w.file));
    try {
        if (!w.begun) {
            // Everything but the objects, around an empty array for them.
            const std::string rest =
                w.text.substr(0, w.objects->open + 1) + w.text.substr(w.objects->close, std::string::npos);
            // For {"tags":["a"],"objects":[{},{}]} the rest is {"tags":["a"],"objects":[]}: the
            // first part ends with the opening bracket and the second starts with the closing one.
            w.document = json::parse(rest);
            w.begun = true;
        }
        json& objects = w.document.at("objects");
        while (w.parsed < w.objects->elements.size()) {
            // The end is exclusive, so the comma is left out; spaces around the element are
            // skipped by the parser. The clock is read after each element, so even a budget of
            // zero takes one.
            const auto [begin, end] = w.objects->elements[w.parsed++];
            objects.push_back(
                json::parse(w.text.cbegin() + std::ptrdiff_t(begin), w.text.cbegin() + std::ptrdiff_t(end)));
            if (std::chrono::steady_clock::now() >= until) break;
        }
    } catch (const json::exception&) {
        // Not JSON after all: the whole text's parse says where, in the file's own lines.
        return finish(parseJsonText(w.text, w.file));
    }
    if (w.parsed < w.objects->elements.size()) return false;
    return finish(std::move(w.document));
}

// Null until step has answered true. The result is shared, so a second call gives the same scene.
std::shared_ptr<const ParsedScene> SceneParse::take() { return parsed_; }

struct SceneLoad::Work {
    // Keeps the document alive between steps, even if the caller lets go of its own pointer,
    // because the loader refers into its JSON.
    std::shared_ptr<const ParsedScene> scene;
    Loader loader;
};

SceneLoad::SceneLoad(Runtime& runtime, const ComponentRegistry& registry, std::shared_ptr<const ParsedScene> scene,
                     const std::filesystem::path& assetsRoot) {
    const std::filesystem::path& sceneFile = scene->document_->file;
    const std::filesystem::path root = assetsRoot.empty() ? sceneFile.parent_path() : assetsRoot;
    work_.reset(
        new Work{scene, Loader(runtime, registry, sceneFile, root.empty() ? std::filesystem::path(".") : root)});
    // Tags and the object list are checked already here, so the constructor can raise LoadError.
    // Work holds a copy of the shared pointer, which is why `scene` can still be read.
    work_->loader.begin(scene->document_->value);
}

SceneLoad::~SceneLoad() = default;

bool SceneLoad::step(std::chrono::steady_clock::duration budget) {
    if (done_) return true;
    done_ = work_->loader.step(std::chrono::steady_clock::now() + budget);
    return done_;
}

// Runs to the end before returning, so the scene needs to live only as long as this call.
void loadScene(Runtime& runtime, const ComponentRegistry& registry, const ParsedScene& scene,
               const std::filesystem::path& assetsRoot) {
    const std::filesystem::path& sceneFile = scene.document_->file;
    const std::filesystem::path root = assetsRoot.empty() ? sceneFile.parent_path() : assetsRoot;
    Loader loader(runtime, registry, sceneFile, root.empty() ? std::filesystem::path(".") : root);
    loader.begin(scene.document_->value);
    loader.step(std::chrono::steady_clock::time_point::max());
}

// `sceneName` only labels errors, as nothing is read under it. `assetsRoot` is used as it is
// given, without falling back to the scene's folder.
void loadSceneText(Runtime& runtime, const ComponentRegistry& registry, const std::string& text,
                   const std::filesystem::path& sceneName, const std::filesystem::path& assetsRoot) {
    Loader(runtime, registry, sceneName, assetsRoot).loadText(text);
}

}  // namespace engine
