/*
 * Saves coverage bytes and finished drawings as PNG files. Lettering goes out as one grey channel,
 * and the same bytes, looked up by name, are drawn into the four-channel images.
 */
#include "tools/DrawnImageFiles.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "art/DrawnImages.h"

namespace art {

namespace {

void writePng(const std::filesystem::path& path, int width, int height, int channels, const uint8_t* pixels) {
    // The stride is exactly one row of pixels, so rows must be packed without padding.
    if (!stbi_write_png(path.string().c_str(), width, height, channels, pixels, width * channels))
        throw std::runtime_error("cannot write " + path.string());
    std::printf("wrote %s (%dx%d)\n", path.string().c_str(), width, height);
}

}  // namespace

void appendCoverage(std::vector<uint8_t>& bytes, const std::vector<float>& coverage) {
    // Clamping first keeps the result within a byte; 0.5 becomes 127.5 and rounds to 128.
    for (const float v : coverage)
        bytes.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
}

void writeLettering(const std::filesystem::path& dir, const std::string& file, int width,
                    const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir / "lettering");
    // Height follows from the byte count: 6000 bytes at width 200 make 30 rows. The width must not
    // be zero.
    writePng(dir / "lettering" / file, width, static_cast<int>(bytes.size()) / width, 1, bytes.data());
}

void writeDrawnImages(const std::filesystem::path& dir, const LetteringBytes& letterings) {
    for (const DrawnImage& image : drawnImages()) {
        const auto lettering = letterings.find(image.lettering);
        if (lettering == letterings.end()) continue;
        const std::vector<uint8_t> rgba = drawImage(image, lettering->second);
        // The directory must exist by now; writeLettering creates it on the way to its subfolder,
        // this function does not.
        writePng(dir / image.name, image.width, image.height, 4, rgba.data());
    }
}

}  // namespace art
