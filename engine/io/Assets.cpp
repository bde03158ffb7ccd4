#include "engine/io/Assets.h"

#include "engine/io/SceneLoader.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

namespace engine {

namespace {

// C stdio rather than fstreams: the browser build carries no iostreams.
std::string readLimited(const std::filesystem::path& file, size_t limit) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw LoadError(file.string() + ": is a folder, not a file");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.string().c_str(), "rb"), std::fclose);
    if (!in) throw LoadError(file.string() + ": cannot be opened");
    std::string bytes;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) {
        if (bytes.size() + got > limit)
            throw LoadError(file.string() + ": larger than the limit of " + std::to_string(limit >> 20) + " MB");
        bytes.append(buffer, got);
    }
    if (std::ferror(in.get())) throw LoadError(file.string() + ": cannot be read");
    return bytes;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    const std::string bytes = readLimited(file, maxAssetFileBytes);
    return {bytes.begin(), bytes.end()};
}

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// stb_image makes room for a PNG's pixel data by what each chunk's header claims, before it reads
// the chunk, so a file of a hundred bytes claiming a 2 GB chunk would take 2 GB. Every chunk of
// the file must fit inside it.
bool pngChunksFitTheFile(const std::vector<uint8_t>& bytes) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) return true;  // not a PNG: stb says why
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t length = be32(&bytes[at]);
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return true;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::string readTextFile(const std::filesystem::path& file, size_t limit) { return readLimited(file, limit); }

std::unique_ptr<Texture> loadTexture(const std::filesystem::path& file, const std::string& name) {
    return decodeTexture(readBytes(file), name, file.string());
}

std::unique_ptr<AudioClip> loadAudioClip(const std::filesystem::path& file, const std::string& name) {
    return decodeAudioClip(readBytes(file), name, file.string());
}

std::unique_ptr<Texture> decodeTexture(const std::vector<uint8_t>& bytes, const std::string& name,
                                       const std::string& file) {
    int width = 0, height = 0, channels = 0;
    const int size = static_cast<int>(bytes.size());
    if (!pngChunksFitTheFile(bytes)) throw LoadError(file + ": not a PNG image (a chunk runs past the end of the file)");
    // The header alone says how much memory the pixels would take; a small file may claim a
    // huge image, so the claim is checked before anything is decoded.
    if (stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) &&
        (width > maxImageSide || height > maxImageSide))
        throw LoadError(file + ": the image is " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels, larger than the limit of " + std::to_string(maxImageSide) + "x" +
                        std::to_string(maxImageSide));
    uint8_t* pixels = stbi_load_from_memory(bytes.data(), size, &width, &height,
                                            &channels, 4);
    if (!pixels) throw LoadError(file + ": not a PNG image (" + stbi_failure_reason() + ")");
    std::vector<uint8_t> rgba(pixels, pixels + size_t(width) * height * 4);
    stbi_image_free(pixels);
    return std::make_unique<Texture>(name, width, height, std::move(rgba));
}

std::unique_ptr<AudioClip> decodeAudioClip(const std::vector<uint8_t>& bytes, const std::string& name,
                                           const std::string& file) {
    const auto fail = [&](const std::string& what) { return LoadError(file + ": not a WAV sound: " + what); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw fail("no RIFF/WAVE header");

    int channels = 0, sampleRate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t chunkSize = le32(&bytes[at + 4]);
        const size_t body = at + 8;
        if (body + chunkSize > bytes.size()) throw fail("a chunk runs past the end of the file");
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            if (chunkSize < 16) throw fail("format chunk too short");
            if (le16(&bytes[body]) != 1) throw fail("only PCM sound is supported");
            channels = le16(&bytes[body + 2]);
            sampleRate = static_cast<int>(le32(&bytes[body + 4]));
            bits = le16(&bytes[body + 14]);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            data = &bytes[body];
            dataSize = chunkSize;
        }
        at = body + chunkSize + (chunkSize & 1);
    }
    if (channels < 1 || channels > 2 || sampleRate <= 0) throw fail("missing or unsupported format chunk");
    if (bits != 8 && bits != 16) throw fail("only 8- and 16-bit samples are supported");
    if (!data) throw fail("no data chunk");

    const size_t bytesPerFrame = size_t(channels) * (bits / 8);
    const size_t frames = dataSize / bytesPerFrame;
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            const uint8_t* s = data + i * bytesPerFrame + size_t(c) * (bits / 8);
            sum += bits == 16 ? static_cast<int16_t>(le16(s)) / 32768.0 : (s[0] - 128) / 128.0;
        }
        samples[i] = static_cast<float>(sum / channels);
    }
    return std::make_unique<AudioClip>(name, sampleRate, std::move(samples));
}

void savePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    bool ok = out != nullptr;
    const auto write = [](void* stream, void* data, int size) {
        std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(stream));
    };
    if (ok) ok = stbi_write_png_to_func(write, out, width, height, 4, rgba.data(), width * 4) != 0;
    if (out) ok = !std::ferror(out) && std::fclose(out) == 0 && ok;
    if (!ok) throw std::runtime_error(file.string() + ": cannot be written");
}

}  // namespace engine
