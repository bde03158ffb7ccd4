// The web app's icons, drawn by the art tool: make_art --icons DIR.
#pragma once

#include <filesystem>

namespace art {

// Writes icon-192.png, icon-maskable-512.png and favicon-32.png into `dir`.
void writeAppIcons(const std::filesystem::path& dir);

}  // namespace art
