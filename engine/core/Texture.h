// An image asset: RGBA pixels, rows from the top.
#pragma once

#include "engine/core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Texture final : public Object {
public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
        : name_(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {}

    const std::string& name() const override { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }

private:
    std::string name_;
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
};

}  // namespace engine
