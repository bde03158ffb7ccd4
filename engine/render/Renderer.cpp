#include "engine/render/Renderer.h"

#include "engine/core/Camera.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// One light from the upper left, in front of the board, with a soft highlight; both faces of a
// triangle are lit alike, so flat board pieces need no winding rules. A vertex carries its colour
// and finish (sisal, metal, ...) so that the static board can be drawn as one batch; a single
// moving object sets both as constant attributes instead.
//
// The light is worked out once a vertex (every triangle is flat, so that loses nothing but a
// little of the highlight's roundness) and each pixel only adds its fibre or grain: a phone's
// GPU, or a software renderer, spends its time per pixel, and there are far more of those.
constexpr const char* meshVertexShader = R"(
attribute vec3 position;
attribute vec3 normal;
attribute vec2 uv;
attribute vec4 tint;
attribute float finish;
uniform mat4 modelViewProjection;
uniform mat4 model;
uniform vec3 eye;
varying vec2 textureUv;
varying vec4 surfaceTint;
varying vec2 boardPoint;
varying float shade;
varying float highlight;
varying vec3 surfaceDetail;  // how much fibre, how much grain, whether a shadow blob
void main() {
    vec3 worldPosition = (model * vec4(position, 1.0)).xyz;
    vec3 n = normalize((model * vec4(normal, 0.0)).xyz);
    vec3 toEye = normalize(eye - worldPosition);
    if (dot(n, toEye) < 0.0) n = -n;
    // Finishes: 0 matte, 1 sisal, 2 metal, 3 wood, 4 shadow.
    float sisal = 1.0 - step(0.5, abs(finish - 1.0));
    float metal = 1.0 - step(0.5, abs(finish - 2.0));
    float wood = 1.0 - step(0.5, abs(finish - 3.0));
    float strength = 0.12 - 0.08 * sisal + 0.78 * metal + 0.03 * wood;
    float sharpness = 20.0 - 14.0 * sisal + 20.0 * metal - 8.0 * wood;
    vec3 light = normalize(vec3(0.35, 0.55, 0.75));
    shade = 0.42 + 0.62 * max(dot(n, light), 0.0);
    highlight = pow(max(dot(n, normalize(light + toEye)), 0.0), sharpness) * strength;
    surfaceDetail = vec3(0.2 * sisal, 0.3 * wood, step(3.5, finish));
    boardPoint = worldPosition.xy;
    textureUv = uv;
    surfaceTint = tint;
    gl_Position = modelViewProjection * vec4(position, 1.0);
}
)";
constexpr const char* meshFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D image;
uniform float textured;
varying vec2 textureUv;
varying vec4 surfaceTint;
varying vec2 boardPoint;
varying float shade;
varying float highlight;
varying vec3 surfaceDetail;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void main() {
#ifdef CUTOUT
    // Most of the scene is plain colour: only what has an image reads one.
    vec4 texel = textured > 0.5 ? texture2D(image, textureUv) : vec4(1.0);
    // Textured shapes such as the board's numbers show only where their image is drawn.
    if (texel.a < 0.5) discard;
#else
    // Plain colour, every pixel kept: with no discard in the shader the GPU (or a software
    // renderer) may test depth before shading, and skip what the board already hides.
    vec4 texel = vec4(1.0);
#endif
    // Sisal: the ends of packed fibres, a fine speckle. Wood: streaks of grain across. One hash
    // a pixel serves both.
    vec2 cell = mix(floor(boardPoint * 260.0), vec2(floor(boardPoint.y * 40.0), 1.0), step(0.01, surfaceDetail.y));
    float detail = (hash(cell) - 0.5) * (surfaceDetail.x + surfaceDetail.y);
    vec3 base = surfaceTint.rgb * texel.rgb * (1.0 + detail);
    vec4 lit = vec4(base * shade + vec3(highlight), surfaceTint.a);
    // A shadow is a dark blob fading out from the middle of its square.
    float blob = surfaceTint.a * (1.0 - smoothstep(0.15, 1.0, length(textureUv - vec2(0.5)) * 2.0));
    gl_FragColor = mix(lit, vec4(0.0, 0.0, 0.0, blob), surfaceDetail.z);
}
)";

// GUI images: positions in screen pixels from the top left.
constexpr const char* guiVertexShader = R"(
attribute vec2 position;
attribute vec2 uv;
uniform vec2 screenSize;
varying vec2 textureUv;
void main() {
    textureUv = uv;
    gl_Position = vec4(position.x / screenSize.x * 2.0 - 1.0, 1.0 - position.y / screenSize.y * 2.0, 0.0, 1.0);
}
)";
constexpr const char* guiFragmentShader = R"(
precision mediump float;
uniform sampler2D image;
varying vec2 textureUv;
void main() {
    gl_FragColor = texture2D(image, textureUv);
}
)";

unsigned compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void checkCompiled(unsigned shader) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("a shader did not compile: ") + log);
    }
}

// The mesh programs' attributes, at the same locations in both, so that switching between
// them keeps the arrays and constant attributes set up.
constexpr const char* meshAttributes[] = {"position", "normal", "uv", "tint", "finish"};

// Compiles and links; the results are looked at by checkLinked().
std::array<unsigned, 3> startLink(const char* vertex, const char* fragment, const char* fragmentPrefix = "") {
    const GLuint program = glCreateProgram();
    const unsigned vertexShader = compile(GL_VERTEX_SHADER, vertex);
    const unsigned fragmentShader = compile(GL_FRAGMENT_SHADER, (std::string(fragmentPrefix) + fragment).c_str());
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    // Position at location 0: some drivers draw nothing unless attribute 0 is an enabled array.
    for (GLuint at = 0; at < std::size(meshAttributes); ++at) glBindAttribLocation(program, at, meshAttributes[at]);
    glLinkProgram(program);
    return {program, vertexShader, fragmentShader};
}

void checkLinked(unsigned program, unsigned vertexShader, unsigned fragmentShader) {
    checkCompiled(vertexShader);
    checkCompiled(fragmentShader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("a shader program did not link: ") + log);
    }
}

constexpr int kFloatsPerVertex = 8;        // position, normal, texture coordinates
constexpr int kFloatsPerBatchVertex = 13;  // the same, then colour and finish

float finishCode(Finish finish) { return static_cast<float>(static_cast<int>(finish)); }

// Flat shading: every triangle gets its own three vertices and its face normal, `transform`d.
template <class Emit>
void eachCorner(const Mesh& mesh, const Matrix4x4& transform, Emit emit) {
    const bool hasUvs = mesh.uvs.size() == mesh.vertices.size();
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t corners[3] = {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]};
        const Vector3 a = transform.MultiplyPoint3x4(mesh.vertices[corners[0]]);
        const Vector3 b = transform.MultiplyPoint3x4(mesh.vertices[corners[1]]);
        const Vector3 c = transform.MultiplyPoint3x4(mesh.vertices[corners[2]]);
        const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
        const Vector3 world[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) emit(world[k], n, hasUvs ? mesh.uvs[corners[k]] : std::array<float, 2>{0, 0});
    }
}

// GL wants column-major floats.
std::array<float, 16> columnMajor(const Matrix4x4& m) {
    std::array<float, 16> out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) out[col * 4 + row] = static_cast<float>(m.m[row][col]);
    return out;
}

}  // namespace

namespace {
// A texture from RGBA pixels. No mipmaps, so images of any size work in GLES 2 and WebGL 1.
unsigned makeTexture(int width, int height, const uint8_t* rgba, GLint wrap) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return name;
}
}  // namespace

Renderer::Renderer() {
    makeContextObjects();
    checkShaders();
}

Renderer::Renderer(CheckShadersLater later) : driverTellsWhenDone_(later.driverTellsWhenDone) { makeContextObjects(); }

bool Renderer::shadersCompiled() const {
    if (!driverTellsWhenDone_) return true;
    // GL_COMPLETION_STATUS_KHR, of KHR_parallel_shader_compile.
    constexpr GLenum completionStatus = 0x91B1;
    for (const Unchecked& p : unchecked_) {
        GLint done = 1;
        glGetProgramiv(p.program, completionStatus, &done);
        if (!done) return false;
    }
    return true;
}

void Renderer::checkShaders() {
    std::vector<Unchecked> programs;
    programs.swap(unchecked_);
    for (const Unchecked& p : programs) checkLinked(p.program, p.vertex, p.fragment);
}

void Renderer::contextRestored() {
    // The old names mean nothing in the new context: forget them, do not delete them. Each
    // texture is decoded again from its file's bytes as it is uploaded again.
    meshes_.clear();
    textures_.clear();
    staticBatches_.clear();
    batchedScene_ = nullptr;
    makeContextObjects();
    checkShaders();
}

void Renderer::makeContextObjects() {
    // All three are asked for before any result is looked at, so that a driver that compiles
    // them elsewhere (a browser's GPU process) is waited for once, not nine times.
    unchecked_.clear();
    const auto start = [this](unsigned& name, const char* vertex, const char* fragment, const char* prefix) {
        const auto [program, vertexShader, fragmentShader] = startLink(vertex, fragment, prefix);
        name = program;
        unchecked_.push_back({program, vertexShader, fragmentShader});
    };
    start(meshProgram_, meshVertexShader, meshFragmentShader, "#define CUTOUT\n");
    start(opaqueProgram_, meshVertexShader, meshFragmentShader, "");
    start(guiProgram_, guiVertexShader, guiFragmentShader, "");
    glGenBuffers(1, &guiBuffer_);
    const uint8_t white[] = {255, 255, 255, 255};
    white_ = makeTexture(1, 1, white, GL_CLAMP_TO_EDGE);
    // A browser keeps GL calls in the page until something makes it send them: sent now, the
    // GPU process compiles the shaders while the page goes on, not when it first asks about them.
    glFlush();
}

Renderer::~Renderer() {
    for (auto& [mesh, gpu] : meshes_) glDeleteBuffers(1, &gpu.buffer);
    for (auto& [texture, name] : textures_)
        if (name != white_) glDeleteTextures(1, &name);
    glDeleteBuffers(1, &guiBuffer_);
    glDeleteTextures(1, &white_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(opaqueProgram_);
    glDeleteProgram(guiProgram_);
}

const Renderer::GpuMesh& Renderer::upload(const Mesh& mesh) {
    if (auto it = meshes_.find(&mesh); it != meshes_.end()) return it->second;
    std::vector<float> data;
    data.reserve(mesh.indices.size() * kFloatsPerVertex);
    eachCorner(mesh, Matrix4x4::identity(), [&](const Vector3& v, const Vector3& n, const std::array<float, 2>& uv) {
        data.insert(data.end(), {v.x, v.y, v.z, n.x, n.y, n.z, uv[0], uv[1]});
    });
    GpuMesh gpu;
    gpu.vertexCount = static_cast<int>(data.size() / kFloatsPerVertex);
    glGenBuffers(1, &gpu.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    return meshes_[&mesh] = gpu;
}

void Renderer::buildStaticBatches(Runtime& runtime) {
    for (StaticBatch& batch : staticBatches_) glDeleteBuffers(1, &batch.buffer);
    staticBatches_.clear();
    std::vector<std::pair<const Texture*, std::vector<float>>> groups;
    // Nearest first (the camera looks along -z), so the depth test spares the pieces behind,
    // the cabinet and the wall, from being shaded where the board covers them.
    std::vector<MeshRenderer*> renderers = runtime.scene().componentsOfType<MeshRenderer>();
    std::stable_sort(renderers.begin(), renderers.end(), [](MeshRenderer* a, MeshRenderer* b) {
        return a->transform()->position().z > b->transform()->position().z;
    });
    for (MeshRenderer* renderer : renderers) {
        if (!renderer->gameObject()->isStatic() || renderer->finish() == Finish::Shadow) continue;
        const Texture* texture = renderer->texture().get();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == texture; });
        if (group == groups.end()) group = groups.insert(groups.end(), {texture, {}});
        std::vector<float>& data = group->second;
        const auto& c = renderer->color();
        const float finish = finishCode(renderer->finish());
        eachCorner(
            renderer->mesh(), renderer->transform()->localToWorldMatrix(),
            [&](const Vector3& v, const Vector3& n, const std::array<float, 2>& uv) {
                data.insert(data.end(), {v.x, v.y, v.z, n.x, n.y, n.z, uv[0], uv[1], c[0], c[1], c[2], c[3], finish});
            });
    }
    for (auto& [texture, data] : groups) {
        StaticBatch batch;
        batch.texture = texture;
        batch.vertexCount = static_cast<int>(data.size() / kFloatsPerBatchVertex);
        glGenBuffers(1, &batch.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        staticBatches_.push_back(batch);
    }
    batchedScene_ = &runtime.scene();
}

unsigned Renderer::upload(const Texture& texture) {
    if (auto it = textures_.find(&texture); it != textures_.end()) return it->second;
    // The image is decoded here, the first time it is drawn, and its pixels let go once the GPU
    // has them: a new renderer (as after a lost WebGL context) has them decoded again.
    unsigned name = white_;
    try {
        // Clamped edges, as GLES 2 and WebGL 1 need for images whose sides are not powers of two.
        name = makeTexture(texture.width(), texture.height(), texture.rgba().data(), GL_CLAMP_TO_EDGE);
        texture.releasePixels();
    } catch (const std::exception& e) {
        // A file damaged past its header: drawn blank, and said once.
        std::fprintf(stderr, "darts: %s (drawn blank)\n", e.what());
    }
    return textures_[&texture] = name;
}

void Renderer::draw(Runtime& runtime, int width, int height) {
    runtime.makeCurrent();
    drawCalls_ = 0;
    glViewport(0, 0, width, height);
    glClearColor(0.10f, 0.12f, 0.15f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Under a picture that covers the screen (the start screen's) the scene would be shaded for
    // nothing, which a software renderer pays for in full.
    if (!coversScreen(runtime.gui().drawList(), width, height)) drawScene(runtime);
    drawGui(runtime.gui().drawList(), width, height);
}

void Renderer::drawScene(Runtime& runtime) {
    const Ref<Camera> camera = Camera::main();
    if (!camera) return;  // nothing to look through: only the GUI is drawn
    if (batchedScene_ != &runtime.scene()) buildStaticBatches(runtime);
    const Matrix4x4 viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Textured shapes use the program that can cut out along its image's edge; plain colour,
    // most of the scene, the one that cannot (and draws the same pixels).
    struct Program {
        unsigned name;
        GLint mvpAt, modelAt, texturedAt;
    };
    const Vector3 eye = camera->transform()->position();
    Program programs[2];
    for (int i = 0; i < 2; ++i) {
        const unsigned name = i == 0 ? opaqueProgram_ : meshProgram_;
        glUseProgram(name);
        programs[i] = {name, glGetUniformLocation(name, "modelViewProjection"), glGetUniformLocation(name, "model"),
                       glGetUniformLocation(name, "textured")};
        glUniform3f(glGetUniformLocation(name, "eye"), eye.x, eye.y, eye.z);
        glUniform1i(glGetUniformLocation(name, "image"), 0);
    }
    const Program* current = &programs[1];
    const auto use = [&](bool textured) {
        const Program& wanted = programs[textured ? 1 : 0];
        if (current != &wanted) glUseProgram(wanted.name);
        current = &wanted;
        glUniform1f(wanted.texturedAt, textured ? 1.0f : 0.0f);
        return wanted;
    };
    glActiveTexture(GL_TEXTURE0);
    const GLuint positionAt = 0, normalAt = 1, uvAt = 2, tintAt = 3, finishAt = 4;
    for (GLuint at : {positionAt, normalAt, uvAt}) glEnableVertexAttribArray(at);
    const auto pointAt = [&](int floatsPerVertex, bool withSurface) {
        const auto stride = static_cast<GLsizei>(floatsPerVertex * sizeof(float));
        const auto offset = [](int floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
        glVertexAttribPointer(positionAt, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(normalAt, 3, GL_FLOAT, GL_FALSE, stride, offset(3));
        glVertexAttribPointer(uvAt, 2, GL_FLOAT, GL_FALSE, stride, offset(6));
        if (!withSurface) return;
        glVertexAttribPointer(tintAt, 4, GL_FLOAT, GL_FALSE, stride, offset(8));
        glVertexAttribPointer(finishAt, 1, GL_FLOAT, GL_FALSE, stride, offset(12));
    };

    // The static board first, one call per texture, already in world space.
    const auto worldMvp = columnMajor(viewProjection);
    const auto identity = columnMajor(Matrix4x4::identity());
    glEnableVertexAttribArray(tintAt);
    glEnableVertexAttribArray(finishAt);
    for (const StaticBatch& batch : staticBatches_) {
        const Program& program = use(batch.texture != nullptr);
        glUniformMatrix4fv(program.mvpAt, 1, GL_FALSE, worldMvp.data());
        glUniformMatrix4fv(program.modelAt, 1, GL_FALSE, identity.data());
        glBindTexture(GL_TEXTURE_2D, batch.texture ? upload(*batch.texture) : white_);
        glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
        pointAt(kFloatsPerBatchVertex, true);
        glDrawArrays(GL_TRIANGLES, 0, batch.vertexCount);
        ++drawCalls_;
    }
    glDisableVertexAttribArray(tintAt);
    glDisableVertexAttribArray(finishAt);

    // Then every moving object on its own, and the soft shadows last, blended over the rest.
    const auto drawOne = [&](MeshRenderer* renderer) {
        const GpuMesh& gpu = upload(renderer->mesh());
        const Vector3& scale = renderer->transform()->localScale();
        // Nothing to draw for an empty mesh, or one shrunk to nothing to hide it.
        if (gpu.vertexCount == 0 || double(scale.x) * scale.y * scale.z == 0) return;
        const Matrix4x4 model = renderer->transform()->localToWorldMatrix();
        const auto mvp = columnMajor(viewProjection * model);
        const auto modelColumns = columnMajor(model);
        const Ref<Texture> texture = renderer->texture();
        const Program& program = use(texture != nullptr);
        glUniformMatrix4fv(program.mvpAt, 1, GL_FALSE, mvp.data());
        glUniformMatrix4fv(program.modelAt, 1, GL_FALSE, modelColumns.data());
        const auto& c = renderer->color();
        glVertexAttrib4f(tintAt, c[0], c[1], c[2], c[3]);
        glVertexAttrib1f(finishAt, finishCode(renderer->finish()));
        glBindTexture(GL_TEXTURE_2D, texture ? upload(*texture) : white_);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
        pointAt(kFloatsPerVertex, false);
        glDrawArrays(GL_TRIANGLES, 0, gpu.vertexCount);
        ++drawCalls_;
    };
    const std::vector<MeshRenderer*> renderers = runtime.scene().componentsOfType<MeshRenderer>();
    for (MeshRenderer* renderer : renderers)
        if (!renderer->gameObject()->isStatic() && renderer->finish() != Finish::Shadow) drawOne(renderer);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (MeshRenderer* renderer : renderers)
        if (renderer->finish() == Finish::Shadow) drawOne(renderer);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (GLuint at : {positionAt, normalAt, uvAt}) glDisableVertexAttribArray(at);
}

namespace {
// Two triangles of a GUI image: screen pixels from the top left and texture coordinates.
// Texture rows run from the top, like GUI y, so v grows downwards with the quad.
constexpr size_t guiQuadFloats = 24;
void guiQuad(float* out, const Rect& r, const Rect& uv) {
    const float u0 = uv.x, v0 = uv.y, u1 = uv.xMax(), v1 = uv.yMax();
    const float quad[guiQuadFloats] = {r.x, r.y, u0, v0, r.xMax(), r.y,      u1, v0, r.xMax(), r.yMax(), u1, v1,
                                       r.x, r.y, u0, v0, r.xMax(), r.yMax(), u1, v1, r.x,      r.yMax(), u0, v1};
    std::copy(quad, quad + guiQuadFloats, out);
}
}  // namespace

void Renderer::drawGui(const std::vector<DrawItem>& items, int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glUseProgram(guiProgram_);
    glUniform2f(glGetUniformLocation(guiProgram_, "screenSize"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(glGetUniformLocation(guiProgram_, "image"), 0);
    glActiveTexture(GL_TEXTURE0);
    const GLint positionAt = glGetAttribLocation(guiProgram_, "position");
    const GLint uvAt = glGetAttribLocation(guiProgram_, "uv");
    glBindBuffer(GL_ARRAY_BUFFER, guiBuffer_);
    glEnableVertexAttribArray(static_cast<GLuint>(positionAt));
    glEnableVertexAttribArray(static_cast<GLuint>(uvAt));
    glVertexAttribPointer(static_cast<GLuint>(positionAt), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glVertexAttribPointer(static_cast<GLuint>(uvAt), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));

    // What an opaque image hides is neither drawn nor put on the GPU.
    const std::vector<bool> hidden = hiddenItems(items);
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!item.texture || hidden[i]) continue;
        if (item.alphaBlend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glBindTexture(GL_TEXTURE_2D, upload(*item.texture));
        if (item.kind == DrawItem::Kind::Text) {
            // A line of text: every glyph's quad from the atlas, in one draw.
            if (item.glyphs.empty()) continue;
            std::vector<float> quads(item.glyphs.size() * guiQuadFloats);
            for (size_t g = 0; g < item.glyphs.size(); ++g)
                guiQuad(&quads[g * guiQuadFloats], item.glyphs[g].screenRect, item.glyphs[g].uv);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(),
                         GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size() / 4));
            ++drawCalls_;
            continue;
        }
        float quad[guiQuadFloats];
        guiQuad(quad, item.screenRect, item.uv);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++drawCalls_;
    }
    glDisableVertexAttribArray(static_cast<GLuint>(positionAt));
    glDisableVertexAttribArray(static_cast<GLuint>(uvAt));
    glDisable(GL_BLEND);
}

std::vector<uint8_t> Renderer::readPixels(int width, int height) const {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads from the bottom row up; images are stored from the top.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    return flipped;
}

}  // namespace engine
