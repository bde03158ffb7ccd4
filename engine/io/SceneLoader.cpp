#include "engine/io/SceneLoader.h"

#include "engine/core/Camera.h"
#include "engine/core/Mesh.h"
#include "engine/io/Assets.h"
#include "engine/physics/Physics.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace engine {

using nlohmann::json;

bool isSafeAssetPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

namespace {

// A JSON value together with its place in the file, so every error can name where it is.
struct Node {
    const json& value;
    std::string pointer;

    Node operator[](const std::string& key) const { return {value.at(key), pointer + "/" + key}; }
    Node operator[](size_t index) const { return {value.at(index), pointer + "/" + std::to_string(index)}; }
    bool has(const std::string& key) const { return value.is_object() && value.contains(key); }
};

const char* describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "something else";
    }
}

class Loader {
public:
    Loader(Runtime& runtime, const ComponentRegistry& registry, std::filesystem::path file, std::filesystem::path root)
        : runtime_(runtime), registry_(registry), file_(std::move(file)), root_(std::move(root)) {}

    void load() {
        std::ifstream in(file_, std::ios::binary);
        if (!in) throw LoadError(file_.string() + ": cannot be opened");
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        json document;
        try {
            document = json::parse(source);
        } catch (const json::parse_error& e) {
            throw LoadError(file_.string() + ": " + lineAndColumn(source, e.byte) + ": not valid JSON: " +
                            cleanParseMessage(e.what()));
        }
        loadDocument({document, ""});
    }

private:
    [[noreturn]] void fail(const Node& at, const std::string& what) const {
        throw LoadError(file_.string() + ": " + (at.pointer.empty() ? "/" : at.pointer) + ": " + what);
    }
    [[noreturn]] void expected(const Node& at, const std::string& what) const {
        fail(at, "expected " + what + ", found " + describe(at.value));
    }

    static std::string lineAndColumn(const std::string& source, size_t byte) {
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
    static std::string cleanParseMessage(const std::string& what) {
        // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, column 2: ...".
        const size_t colon = what.find(": ");
        return colon == std::string::npos ? what : what.substr(colon + 2);
    }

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

    void loadDocument(const Node& root) {
        if (!root.value.is_object()) expected(root, "an object with 'objects'");
        if (root.has("tags")) {
            const Node tags = root["tags"];
            for (size_t i = 0; i < array(tags).size(); ++i) runtime_.scene().declareTag(string(tags[i]));
        }
        const Node objects = require(root, "objects");
        const size_t count = array(objects).size();
        for (size_t i = 0; i < count; ++i) createObject(objects[i]);
        for (size_t i = 0; i < count; ++i) linkObject(objects[i], *runtime_.scene().objects()[i]);
    }

    void createObject(const Node& n) {
        if (!n.value.is_object()) expected(n, "an object");
        const std::string name = string(require(n, "name"));
        if (name.empty()) fail(n["name"], "an object name may not be empty");
        if (runtime_.scene().find(name)) fail(n["name"], "the object name '" + name + "' is used twice");
        GameObject& object = runtime_.scene().createObject(name);

        if (n.has("tag")) {
            const std::string tag = string(n["tag"]);
            if (!runtime_.scene().isTagDeclared(tag)) fail(n["tag"], "the tag '" + tag + "' is not declared in 'tags'");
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

        std::shared_ptr<const Mesh> mesh;
        if (n.has("mesh")) {
            mesh = std::make_shared<const Mesh>(buildMesh(n["mesh"]));
            std::array<float, 4> color{1, 1, 1, 1};
            Ref<Texture> texture;
            Finish finish = Finish::Matte;
            if (n.has("material")) {
                const Node material = n["material"];
                if (!material.value.is_object()) expected(material, "an object");
                if (material.has("color")) {
                    const Node c = material["color"];
                    if (!c.value.is_array() || (c.value.size() != 3 && c.value.size() != 4))
                        expected(c, "an array of three or four numbers from 0 to 1");
                    for (size_t k = 0; k < c.value.size(); ++k) color[k] = static_cast<float>(number(c[k]));
                }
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
                object.AddComponent<Collider>(std::make_shared<const Mesh>(buildMesh(c)));
            } else {
                expected(c, "\"mesh\" or a mesh description");
            }
        }
    }

    Finish finishOf(const Node& n) const {
        const std::string name = string(n);
        const std::pair<const char*, Finish> finishes[] = {{"matte", Finish::Matte}, {"sisal", Finish::Sisal},
                                                           {"metal", Finish::Metal}, {"wood", Finish::Wood},
                                                           {"shadow", Finish::Shadow}};
        for (const auto& [known, finish] : finishes)
            if (name == known) return finish;
        fail(n, "unknown finish '" + name + "' (expected matte, sisal, metal, wood or shadow)");
    }

    Mesh buildMesh(const Node& n) const {
        if (!n.value.is_object()) expected(n, "a mesh description");
        const std::string primitive = string(require(n, "primitive"));
        auto num = [&](const char* key) { return number(require(n, key)); };
        auto count = [&](const char* key, int fallback) {
            if (!n.has(key)) return fallback;
            const Node c = n[key];
            if (!c.value.is_number_integer() || c.value.get<int64_t>() < 1 || c.value.get<int64_t>() > 4096)
                expected(c, "an integer from 1 to 4096");
            return c.value.get<int>();
        };
        if (primitive == "quad") {
            if (!n.has("uv")) return primitives::quad(num("width"), num("height"));
            const Node uv = n["uv"];
            if (!uv.value.is_array() || uv.value.size() != 4) expected(uv, "an array of four numbers u0, v0, u1, v1");
            std::array<float, 4> rect{};
            for (size_t k = 0; k < 4; ++k) rect[k] = static_cast<float>(number(uv[k]));
            return primitives::quad(num("width"), num("height"), rect);
        }
        if (primitive == "lathe") {
            const Node profile = require(n, "profile");
            std::vector<std::array<double, 2>> points;
            for (size_t i = 0; i < array(profile).size(); ++i) {
                const Node p = profile[i];
                if (!p.value.is_array() || p.value.size() != 2 || number(p[1]) < 0)
                    expected(p, "a point [z, radius] with a radius of 0 or more");
                points.push_back({number(p[0]), number(p[1])});
            }
            if (points.size() < 2) fail(profile, "a lathe profile needs two points or more");
            return primitives::lathe(points, count("sides", 12));
        }
        if (primitive == "annularSector")
            return primitives::annularSector(num("innerRadius"), num("outerRadius"), num("startAngle"),
                                             num("endAngle"), count("segments", 8));
        if (primitive == "cylinder") return primitives::cylinder(num("radius"), num("length"), count("sides", 12));
        if (primitive == "cone") return primitives::cone(num("radius"), num("length"), count("sides", 12));
        if (primitive == "box") return primitives::box(vector3(require(n, "size")));
        fail(n["primitive"], "unknown mesh primitive '" + primitive +
                                 "' (expected quad, annularSector, cylinder, cone, box or lathe)");
    }

    Ref<GameObject> objectRef(const Node& n) const {
        if (n.value.is_null()) return nullptr;
        const std::string name = string(n);
        const Ref<GameObject> found = runtime_.scene().find(name);
        if (!found) fail(n, "no object named '" + name + "' in the scene");
        return found;
    }

    void linkObject(const Node& n, GameObject& object) {
        if (n.has("parent")) {
            const Node p = n["parent"];
            const Ref<GameObject> parent = objectRef(p);
            for (Ref<Transform> up = parent ? parent->transform() : nullptr; up; up = up->parent())
                if (up.get() == object.transform().get()) fail(p, "parenting '" + object.name() + "' here makes a loop");
            if (parent) object.transform()->setParent(parent->transform());
        }
        if (!n.has("components")) return;
        const Node components = n["components"];
        for (size_t i = 0; i < array(components).size(); ++i) addComponent(components[i], object);
    }

    void addComponent(const Node& n, GameObject& object) {
        if (!n.value.is_object()) expected(n, "a component object with a 'type'");
        const Node typeNode = require(n, "type");
        const std::string typeName = string(typeNode);
        const ComponentType* type = registry_.find(typeName);
        if (!type) fail(typeNode, "unknown component type '" + typeName + "'");
        Component& component = object.attach(type->create());
        for (const auto& [key, value] : n.value.items()) {
            if (key == "type") continue;
            const FieldInfo* info = type->findField(key);
            const Node at = n[key];
            if (!info) fail(at, typeName + " has no field '" + key + "'");
            assign(at, info->slot(component));
        }
    }

    void assign(const Node& n, FieldSlot slot) {
        std::visit([&](auto* target) { assignTo(n, *target); }, slot);
    }

    void assignTo(const Node& n, int32_t& out) const {
        if (!n.value.is_number_integer()) expected(n, "an integer");
        const int64_t v = n.value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            fail(n, "expected a 32-bit integer, found " + n.value.dump());
        out = static_cast<int32_t>(v);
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

    std::filesystem::path resolve(const Node& n, const std::string& path) const {
        if (!isSafeAssetPath(path))
            fail(n, "the asset path '" + path + "' must be relative to the assets folder and stay inside it");
        const std::filesystem::path full = root_ / path;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(full, ec)) fail(n, "asset file '" + path + "' not found in " + root_.string());
        // A link inside the folder may still point out of it.
        const auto canonicalRoot = std::filesystem::weakly_canonical(root_, ec);
        const auto canonicalFile = std::filesystem::weakly_canonical(full, ec);
        const auto rel = canonicalFile.lexically_relative(canonicalRoot);
        if (rel.empty() || *rel.begin() == "..") fail(n, "the asset path '" + path + "' leads out of the assets folder");
        return full;
    }

    template <class T>
    Ref<T> asset(const Node& n) {
        const std::string path = string(n);
        if (auto it = cache_.find(path); it != cache_.end()) {
            if (auto* typed = dynamic_cast<T*>(it->second)) return typed;
            fail(n, "the asset '" + path + "' is already used as another kind of asset");
        }
        const std::filesystem::path full = resolve(n, path);
        T* loaded = nullptr;
        try {
            if constexpr (std::is_same_v<T, Texture>) loaded = &runtime_.adopt(loadTexture(full, path));
            else if constexpr (std::is_same_v<T, AudioClip>) loaded = &runtime_.adopt(loadAudioClip(full, path));
            else loaded = &runtime_.adopt(loadSkin(full, path));
        } catch (const LoadError& e) {
            fail(n, e.what());
        }
        cache_[path] = loaded;
        return loaded;
    }

    // A skin file: {"styles": {"Name": {"normal": "texture.png", "active": "texture.png"}, ...}}.
    std::unique_ptr<GUISkin> loadSkin(const std::filesystem::path& full, const std::string& path) {
        std::ifstream in(full, std::ios::binary);
        json document;
        try {
            document = json::parse(in);
        } catch (const json::parse_error& e) {
            throw LoadError(full.string() + ": not valid JSON: " + cleanParseMessage(e.what()));
        }
        // Errors inside the skin name the skin file; its textures resolve against the same root.
        Loader inner(runtime_, registry_, full, root_);
        inner.cache_ = cache_;
        auto skin = std::make_unique<GUISkin>(path);
        const Node root{document, ""};
        const Node styles = inner.require(root, "styles");
        if (!styles.value.is_object()) inner.expected(styles, "an object of named styles");
        for (const auto& [name, value] : styles.value.items()) {
            const Node style = styles[name];
            if (!value.is_object()) inner.expected(style, "a style object with 'normal'");
            const Ref<Texture> normal = inner.asset<Texture>(inner.require(style, "normal"));
            const Ref<Texture> active = style.has("active") ? inner.asset<Texture>(style["active"]) : normal;
            skin->addStyle(GUIStyle(name, normal, active));
        }
        for (const auto& [k, v] : inner.cache_) cache_.insert({k, v});
        return skin;
    }

    Runtime& runtime_;
    const ComponentRegistry& registry_;
    std::filesystem::path file_;
    std::filesystem::path root_;
    std::map<std::string, Object*> cache_;
};

}  // namespace

void loadScene(Runtime& runtime, const ComponentRegistry& registry, const std::filesystem::path& sceneFile,
               const std::filesystem::path& assetsRoot) {
    const std::filesystem::path root = assetsRoot.empty() ? sceneFile.parent_path() : assetsRoot;
    Loader(runtime, registry, sceneFile, root.empty() ? std::filesystem::path(".") : root).load();
}

}  // namespace engine
