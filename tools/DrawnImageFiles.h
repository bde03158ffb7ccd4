// Writing the images drawn in code (art/DrawnImages.h) as the art tools do: each lettering as a
// grey coverage file under lettering/, then every image drawn over its lettering, as the browser
// draws it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace art {

// A lettering's grey bytes, by its file's name.
using LetteringBytes = std::map<std::string, std::vector<uint8_t>>;

// Coverage from 0 to 1, appended to `bytes` as the lettering file's grey levels.
void appendCoverage(std::vector<uint8_t>& bytes, const std::vector<float>& coverage);

// Writes `dir`/lettering/`file`, `width` pixels wide, from its grey bytes.
void writeLettering(const std::filesystem::path& dir, const std::string& file, int width,
                    const std::vector<uint8_t>& bytes);

// Draws and writes into `dir` every drawn image whose lettering is among `letterings`.
void writeDrawnImages(const std::filesystem::path& dir, const LetteringBytes& letterings);

}  // namespace art
