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

// Limits on what a file may make the game hold in memory: scene, skin and script files are text
// of at most 16 MB, images at most 4096x4096 pixels (decoded, 64 MB), sounds and images at most
// 64 MB on disk. A larger file is refused with a message naming the limit.
inline constexpr size_t maxTextFileBytes = size_t{16} << 20;
inline constexpr size_t maxAssetFileBytes = size_t{64} << 20;
inline constexpr int maxImageSide = 4096;
// An image is decoded only when the memory its decoding takes, worked out from its header before
// anything is inflated (the inflated rows, the pixels at the file's own depth and the RGBA
// result), is at most 160 MB: an 8-bit image of 4096x4096 that is not interlaced takes 128 MB, a
// 16-bit or interlaced one must be smaller. Data that inflates to more than the header says is
// refused as soon as it passes what the header allows for.
inline constexpr size_t maxImageDecodeBytes = size_t{160} << 20;
// A sound plays for at most 30 s and holds at most 1,440,000 samples (30 s at 48 kHz, 5.8 MB
// decoded), both worked out from its header before it is decoded.
inline constexpr int maxSoundSeconds = 30;
inline constexpr size_t maxSoundSamples = 1440000;

// The memory an image would take once decoded (four bytes a pixel), or a sound (four a sample):
// what a scene's assets are counted by against their limit (engine/io/SceneLoader.h).
size_t decodedBytes(const Texture& texture);
size_t decodedBytes(const AudioClip& clip);

// The whole file, or LoadError naming the file when it cannot be read or is larger than
// `limit` bytes (checked while reading, so a device or a pipe cannot run memory out either).
std::string readTextFile(const std::filesystem::path& file, size_t limit);

// A PNG image as RGBA, checked against the size limit before it is decoded. `name` is the asset's
// name in the game. The file is read and its header checked now; its pixels are decoded when
// first asked for (Texture::rgba), which raises LoadError for damage past the header.
std::unique_ptr<Texture> loadTexture(const std::filesystem::path& file, const std::string& name);
// A RIFF WAV file of 8- or 16-bit PCM, mono or stereo (stereo is mixed down to mono), or of mono
// 4-bit IMA ADPCM (the browser's copy of the sounds).
std::unique_ptr<AudioClip> loadAudioClip(const std::filesystem::path& file, const std::string& name);

// The same decoders on bytes already in memory; `file` names them in errors. decodeTexture
// decodes the pixels at once; readTexture keeps the bytes and decodes on first use.
std::unique_ptr<Texture> readTexture(std::vector<uint8_t> bytes, const std::string& name, const std::string& file);
std::unique_ptr<Texture> decodeTexture(const std::vector<uint8_t>& bytes, const std::string& name,
                                       const std::string& file);
std::unique_ptr<AudioClip> decodeAudioClip(const std::vector<uint8_t>& bytes, const std::string& name,
                                           const std::string& file);

// Writes RGBA rows from the top as a PNG file (screenshots); raises std::runtime_error on failure.
void savePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
