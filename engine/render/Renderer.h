// One OpenGL ES 2 renderer for the scene and the GUI draw list, for the desktop window and the
// browser's WebGL 1. It needs a current GL context; everything it uploads is cached by the mesh or texture
// it came from, which the runtime keeps alive for the scene's whole life.
//
// Textures are decoded when first drawn and their pixels freed once uploaded. After a lost GL
// context (WebGL's webglcontextlost), call contextRestored() once the context is back: the
// renderer uploads everything again as it draws, and each texture's pixels are decoded again
// from the file's bytes the texture keeps (Texture::rgba).
#pragma once

#include "engine/core/Mesh.h"
#include "engine/runtime/Runtime.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class Renderer {
public:
    Renderer();  // compiles the shaders; raises std::runtime_error when the GL driver refuses
    // The same, but the compile and link results are looked at only by checkShaders(), which
    // must come before the first draw: a browser compiles shaders in its GPU process, and a
    // page that asks at once stands still until they are done.
    struct CheckShadersLater {
        // The driver says without waiting whether they are done (KHR_parallel_shader_compile,
        // enabled on the context): shadersCompiled() asks it.
        bool driverTellsWhenDone = false;
    };
    explicit Renderer(CheckShadersLater later);
    // False while the driver is still compiling and linking them, where it can tell; asked
    // sooner, checkShaders() and the first draw wait until it is done.
    bool shadersCompiled() const;
    void checkShaders();  // raises std::runtime_error when the GL driver refused them
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the scene from the main camera, then the last GUI repaint over it, into the current
    // framebuffer of `width` x `height` pixels.
    void draw(Runtime& runtime, int width, int height);
    // The GL context was lost and a new one given in its place (a browser does this when a
    // phone's app comes back from the background): every name of the old one is gone. Makes the
    // shaders again; the meshes, textures and the board's batches are uploaded again as they
    // are drawn.
    void contextRestored();
    // Puts an image on the GPU now rather than when it is first drawn (the browser does this in
    // idle time after its first frame, so that a screen shown later need not decode its images
    // then); nothing when it is there already.
    void prepare(const Texture& texture) { upload(texture); }
    bool prepared(const Texture& texture) const { return textures_.count(&texture) != 0; }
    // The framebuffer as RGBA rows from the top.
    std::vector<uint8_t> readPixels(int width, int height) const;
    // GL draw calls of the last draw(): the scene's and the GUI's together.
    int drawCalls() const { return drawCalls_; }

private:
    struct GpuMesh {
        unsigned buffer = 0;
        int vertexCount = 0;
    };
    // The static objects' triangles in world space, one buffer per texture (none for plain
    // colours), each drawn with one call.
    struct StaticBatch {
        const Texture* texture = nullptr;
        unsigned buffer = 0;
        int vertexCount = 0;
    };
    const GpuMesh& upload(const Mesh& mesh);
    unsigned upload(const Texture& texture);
    void buildStaticBatches(Runtime& runtime);
    void drawScene(Runtime& runtime);
    void drawGui(const std::vector<DrawItem>& items, int width, int height);
    // A program linked whose shaders and link are not yet looked at.
    struct Unchecked {
        unsigned program = 0, vertex = 0, fragment = 0;
    };
    std::vector<Unchecked> unchecked_;
    bool driverTellsWhenDone_ = false;
    void makeContextObjects();

    unsigned meshProgram_ = 0;    // textured meshes, cut out where the image is clear
    unsigned opaqueProgram_ = 0;  // plain-coloured meshes: no discard, so depth is tested first
    unsigned guiProgram_ = 0;
    unsigned guiBuffer_ = 0;
    int drawCalls_ = 0;
    unsigned white_ = 0;  // the image of untextured shapes
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, unsigned> textures_;
    std::vector<StaticBatch> staticBatches_;
    const Scene* batchedScene_ = nullptr;
};

}  // namespace engine
