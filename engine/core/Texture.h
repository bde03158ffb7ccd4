// An image asset: RGBA pixels, rows from the top.
//
// A scene's images are decoded when they are first drawn, not when the scene loads: the first
// frame shows a few of the many a scene names, and a game without a window (the headless
// driver, the simulator, a match server) never needs pixels at all. Once a renderer has its
// copy on the GPU it lets the pixels go (releasePixels), and asks for them again (rgba decodes
// them once more) when it must upload again, as after a lost WebGL context.
#pragma once

#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Texture final : public Object {
public:
    // Makes the pixels of the image: decodes its file, raising LoadError when it cannot.
    using Decoder = std::function<std::vector<uint8_t>()>;

    // Pixels already decoded (an image drawn by code, a test's): they stay in memory.
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
        : name_(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)), decoded_(true) {}
    // An image whose size is known from its file's header, decoded when first asked for.
    Texture(std::string name, int width, int height, Decoder decode)
        : name_(std::move(name)), width_(width), height_(height), decode_(std::move(decode)) {}

    const std::string& name() const override { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The pixels, width x height x 4 bytes, decoded now if they are not in memory. Raises
    // LoadError when the file turns out to be damaged past its header.
    const std::vector<uint8_t>& rgba() const {
        const std::lock_guard lock(mutex_);
        return decodedPixels();
    }
    // True when every pixel is opaque: whatever lies under the whole image is hidden. Decodes
    // the image the first time it is asked, and remembers the answer.
    bool opaque() const {
        const std::lock_guard lock(mutex_);
        if (opacity_ == Opacity::Unknown) {
            const std::vector<uint8_t>& pixels = decodedPixels();
            opacity_ = Opacity::Opaque;
            for (size_t i = 3; i < pixels.size(); i += 4)
                if (pixels[i] != 255) {
                    opacity_ = Opacity::SeeThrough;
                    break;
                }
        }
        return opacity_ == Opacity::Opaque;
    }
    bool pixelsInMemory() const {
        const std::lock_guard lock(mutex_);
        return decoded_;
    }
    // Frees the pixels of an image that can be decoded again (a renderer has uploaded them);
    // pixels given at construction have nowhere to come back from and are kept.
    void releasePixels() const {
        const std::lock_guard lock(mutex_);
        if (!decode_ || !decoded_) return;
        std::vector<uint8_t>().swap(rgba_);
        decoded_ = false;
    }
    // How many times the file has been decoded: once per upload, if all goes well.
    int decodes() const {
        const std::lock_guard lock(mutex_);
        return decodes_;
    }

private:
    // With the mutex held.
    const std::vector<uint8_t>& decodedPixels() const {
        if (!decoded_) {
            std::vector<uint8_t> pixels = decode_();
            rgba_ = std::move(pixels);
            decoded_ = true;
            ++decodes_;
        }
        return rgba_;
    }

    std::string name_;
    int width_;
    int height_;
    Decoder decode_;
    mutable std::mutex mutex_;  // games in several threads may share one image
    mutable std::vector<uint8_t> rgba_;
    mutable bool decoded_ = false;
    mutable int decodes_ = 0;
    enum class Opacity { Unknown, Opaque, SeeThrough };
    mutable Opacity opacity_ = Opacity::Unknown;
};

}  // namespace engine
