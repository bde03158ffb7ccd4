// Decoders for the asset files a scene refers to. Each raises LoadError naming the file and
// what is wrong with it.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Texture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A PNG (or any image stb_image reads) as RGBA. `name` is the asset's name in the game.
std::unique_ptr<Texture> loadTexture(const std::filesystem::path& file, const std::string& name);
// A RIFF WAV file of 8- or 16-bit PCM, mono or stereo; stereo is mixed down to mono.
std::unique_ptr<AudioClip> loadAudioClip(const std::filesystem::path& file, const std::string& name);

// Writes RGBA rows from the top as a PNG file (screenshots); raises std::runtime_error on failure.
void savePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
