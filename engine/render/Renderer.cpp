#include "engine/render/Renderer.h"

#include "engine/core/Camera.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// Meshes are lit by one light from the upper left, front; both faces of a triangle are lit
// alike, so flat board pieces need no winding rules.
constexpr const char* meshVertexShader = R"(
attribute vec3 position;
attribute vec3 normal;
attribute vec2 uv;
uniform mat4 modelViewProjection;
uniform mat4 model;
varying vec3 worldNormal;
varying vec2 textureUv;
void main() {
    worldNormal = (model * vec4(normal, 0.0)).xyz;
    textureUv = uv;
    gl_Position = modelViewProjection * vec4(position, 1.0);
}
)";
constexpr const char* meshFragmentShader = R"(
precision mediump float;
uniform vec4 colour;
uniform sampler2D image;
uniform float textured;
varying vec3 worldNormal;
varying vec2 textureUv;
void main() {
    vec4 texel = textured > 0.5 ? texture2D(image, textureUv) : vec4(1.0);
    // Textured shapes such as the board's numbers show only where their image is drawn.
    if (texel.a < 0.5) discard;
    vec3 light = normalize(vec3(0.35, 0.55, 0.75));
    float diffuse = abs(dot(normalize(worldNormal), light));
    gl_FragColor = vec4(colour.rgb * texel.rgb * (0.45 + 0.6 * diffuse), colour.a);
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
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("a shader did not compile: ") + log);
    }
    return shader;
}

unsigned link(const char* vertex, const char* fragment) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("a shader program did not link: ") + log);
    }
    return program;
}

constexpr int kFloatsPerVertex = 8;  // position, normal, texture coordinates

// GL wants column-major floats.
std::array<float, 16> columnMajor(const Matrix4x4& m) {
    std::array<float, 16> out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) out[col * 4 + row] = static_cast<float>(m.m[row][col]);
    return out;
}

}  // namespace

Renderer::Renderer() {
    meshProgram_ = link(meshVertexShader, meshFragmentShader);
    guiProgram_ = link(guiVertexShader, guiFragmentShader);
    glGenBuffers(1, &guiBuffer_);
}

Renderer::~Renderer() {
    for (auto& [mesh, gpu] : meshes_) glDeleteBuffers(1, &gpu.buffer);
    for (auto& [texture, name] : textures_) glDeleteTextures(1, &name);
    glDeleteBuffers(1, &guiBuffer_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(guiProgram_);
}

const Renderer::GpuMesh& Renderer::upload(const Mesh& mesh) {
    if (auto it = meshes_.find(&mesh); it != meshes_.end()) return it->second;
    // Flat shading: every triangle gets its own three vertices and its face normal.
    std::vector<float> data;
    data.reserve(mesh.indices.size() * kFloatsPerVertex);
    const bool hasUvs = mesh.uvs.size() == mesh.vertices.size();
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t corners[3] = {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]};
        const Vector3& a = mesh.vertices[corners[0]];
        const Vector3 n = Vector3::Cross(mesh.vertices[corners[1]] - a, mesh.vertices[corners[2]] - a).normalized();
        for (uint32_t k : corners) {
            const Vector3& v = mesh.vertices[k];
            const std::array<float, 2> uv = hasUvs ? mesh.uvs[k] : std::array<float, 2>{0, 0};
            data.insert(data.end(), {v.x, v.y, v.z, n.x, n.y, n.z, uv[0], uv[1]});
        }
    }
    GpuMesh gpu;
    gpu.vertexCount = static_cast<int>(data.size() / kFloatsPerVertex);
    glGenBuffers(1, &gpu.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    return meshes_[&mesh] = gpu;
}

unsigned Renderer::upload(const Texture& texture) {
    if (auto it = textures_.find(&texture); it != textures_.end()) return it->second;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // No mipmaps and clamped edges, so images of any size work in GLES 2 and WebGL 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.rgba().data());
    return textures_[&texture] = name;
}

void Renderer::draw(Runtime& runtime, int width, int height) {
    runtime.makeCurrent();
    glViewport(0, 0, width, height);
    glClearColor(0.10f, 0.12f, 0.15f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene(runtime);
    drawGui(runtime.gui().drawList(), width, height);
}

void Renderer::drawScene(Runtime& runtime) {
    const Ref<Camera> camera = Camera::main();
    if (!camera) return;  // nothing to look through: only the GUI is drawn
    const Matrix4x4 viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glUseProgram(meshProgram_);
    const GLint mvpAt = glGetUniformLocation(meshProgram_, "modelViewProjection");
    const GLint modelAt = glGetUniformLocation(meshProgram_, "model");
    const GLint colourAt = glGetUniformLocation(meshProgram_, "colour");
    const GLint texturedAt = glGetUniformLocation(meshProgram_, "textured");
    glUniform1i(glGetUniformLocation(meshProgram_, "image"), 0);
    glActiveTexture(GL_TEXTURE0);
    const GLint positionAt = glGetAttribLocation(meshProgram_, "position");
    const GLint normalAt = glGetAttribLocation(meshProgram_, "normal");
    const GLint uvAt = glGetAttribLocation(meshProgram_, "uv");
    for (GLint at : {positionAt, normalAt, uvAt}) glEnableVertexAttribArray(static_cast<GLuint>(at));
    constexpr GLsizei stride = kFloatsPerVertex * sizeof(float);

    for (MeshRenderer* renderer : runtime.scene().componentsOfType<MeshRenderer>()) {
        const GpuMesh& gpu = upload(renderer->mesh());
        if (gpu.vertexCount == 0) continue;
        const Matrix4x4 model = renderer->transform()->localToWorldMatrix();
        const auto mvp = columnMajor(viewProjection * model);
        const auto modelColumns = columnMajor(model);
        glUniformMatrix4fv(mvpAt, 1, GL_FALSE, mvp.data());
        glUniformMatrix4fv(modelAt, 1, GL_FALSE, modelColumns.data());
        const auto& c = renderer->color();
        glUniform4f(colourAt, c[0], c[1], c[2], c[3]);
        const Ref<Texture> texture = renderer->texture();
        glUniform1f(texturedAt, texture ? 1.0f : 0.0f);
        if (texture) glBindTexture(GL_TEXTURE_2D, upload(*texture));
        glBindBuffer(GL_ARRAY_BUFFER, gpu.buffer);
        glVertexAttribPointer(static_cast<GLuint>(positionAt), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(static_cast<GLuint>(normalAt), 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glVertexAttribPointer(static_cast<GLuint>(uvAt), 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, gpu.vertexCount);
    }
    for (GLint at : {positionAt, normalAt, uvAt}) glDisableVertexAttribArray(static_cast<GLuint>(at));
}

namespace {
// Two triangles of a GUI image: screen pixels from the top left and texture coordinates.
// Texture rows run from the top, like GUI y, so v grows downwards with the quad.
constexpr size_t guiQuadFloats = 24;
void guiQuad(float* out, const Rect& r, const Rect& uv) {
    const float u0 = uv.x, v0 = uv.y, u1 = uv.xMax(), v1 = uv.yMax();
    const float quad[guiQuadFloats] = {r.x, r.y, u0, v0, r.xMax(), r.y, u1, v0, r.xMax(), r.yMax(), u1, v1,
                                       r.x, r.y, u0, v0, r.xMax(), r.yMax(), u1, v1, r.x, r.yMax(), u0, v1};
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

    for (const DrawItem& item : items) {
        if (!item.texture) continue;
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
            for (size_t i = 0; i < item.glyphs.size(); ++i)
                guiQuad(&quads[i * guiQuadFloats], item.glyphs[i].screenRect, item.glyphs[i].uv);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(),
                         GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size() / 4));
            continue;
        }
        float quad[guiQuadFloats];
        guiQuad(quad, item.screenRect, item.uv);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, 6);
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
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    return flipped;
}

}  // namespace engine
