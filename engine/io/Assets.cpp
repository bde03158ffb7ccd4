#include "engine/io/Assets.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/io/SceneLoader.h"
#include "engine/io/StbBudget.h"

namespace engine {

namespace {

// C stdio rather than fstreams: the browser build carries no iostreams. Bytes is std::string or
// std::vector<uint8_t>: read straight into what the caller keeps, never a copy of it.
template <class Bytes>
Bytes readLimited(const std::filesystem::path& file, size_t limit) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw LoadError(file.string() + ": is a folder, not a file");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.string().c_str(), "rb"), std::fclose);
    if (!in) throw LoadError(file.string() + ": cannot be opened");
    Bytes bytes;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) {
        if (bytes.size() + got > limit)
            throw LoadError(file.string() + ": larger than the limit of " + std::to_string(limit >> 20) + " MB");
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (std::ferror(in.get())) throw LoadError(file.string() + ": cannot be read");
    return bytes;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    return readLimited<std::vector<uint8_t>>(file, maxAssetFileBytes);
}

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// stb_image makes room for a PNG's pixel data by what each chunk's header claims, before it reads
// the chunk, so a file of a hundred bytes claiming a 2 GB chunk would take 2 GB. Every chunk of
// the file must fit inside it. `idat` gets the bytes of compressed pixel data (the IDAT chunks).
bool pngChunksFitTheFile(const std::vector<uint8_t>& bytes, size_t& idat) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    idat = 0;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) return true;  // not a PNG: stb says why
    // A chunk is its length and type (8 bytes), its data and a checksum (4 bytes).
    // Whatever follows the last chunk is a chunk too: a header cut to a few bytes reads past the
    // end (stb_image then skips by a length made of whatever lies beyond, which wraps a pointer
    // on 32 bits).
    for (size_t at = 8; at < bytes.size();) {
        if (bytes.size() - at < 12) return false;
        const size_t length = be32(&bytes[at]);
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) return true;
        if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) idat += length;
        at += 12 + length;
    }
    return true;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t pcmFormat = 1, imaAdpcmFormat = 0x11;

// IMA ADPCM (the browser's copy of the sounds, 4 bits a sample): blocks of `blockAlign` bytes,
// each a 16-bit first sample, a step index and a spare byte, then two samples a byte, low
// nibble first. Each nibble moves the sample by a step that grows and shrinks with the signal.
std::vector<float> decodeImaAdpcm(const uint8_t* data, size_t size, size_t blockAlign) {
    static constexpr int indexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    static constexpr int stepTable[89] = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    std::vector<float> out;
    for (size_t block = 0; block + 4 <= size; block += blockAlign) {
        const size_t end = std::min(size, block + blockAlign);
        int sample = static_cast<int16_t>(le16(data + block));
        int index = std::clamp(int(data[block + 2]), 0, 88);
        out.push_back(static_cast<float>(sample / 32768.0));
        for (size_t at = block + 4; at < end; ++at) {
            for (const int nibble : {data[at] & 0x0f, data[at] >> 4}) {
                const int step = stepTable[index];
                int diff = step >> 3;
                if (nibble & 4) diff += step;
                if (nibble & 2) diff += step >> 1;
                if (nibble & 1) diff += step >> 2;
                sample = std::clamp(nibble & 8 ? sample - diff : sample + diff, -32768, 32767);
                index = std::clamp(index + indexTable[nibble], 0, 88);
                out.push_back(static_cast<float>(sample / 32768.0));
            }
        }
    }
    return out;
}

// The memory stb_image takes to decode a PNG to RGBA, from its header: the inflated rows (room
// made for them by a first guess, doubled until they fit: an interlaced image's rows come to a
// little more than the guess), the pixels at the file's own depth (and, interlaced, the largest
// of the seven passes beside them), and the conversions to RGBA and to 8 bits. Zero for a header
// stb refuses anyway.
uint64_t pngDecodeBytes(const std::vector<uint8_t>& bytes) {
    // The IHDR chunk comes first: width, height, bit depth, colour type, ..., interlace.
    if (bytes.size() < 29 || std::memcmp(&bytes[12], "IHDR", 4) != 0) return 0;
    const uint64_t w = be32(&bytes[16]), h = be32(&bytes[20]), depth = bytes[24];
    const int colourType = bytes[25];
    const bool interlaced = bytes[28] == 1;
    const int channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t channels = colourType >= 0 && colourType <= 6 ? uint64_t(channelsOf[colourType]) : 0;
    if (channels == 0 || w == 0 || h == 0 || w > uint64_t(maxImageSide) || h > uint64_t(maxImageSide) || depth == 0 ||
        depth > 16)
        return 0;
    const auto rowBytes = [&](uint64_t columns) { return (columns * channels * depth + 7) / 8 + 1; };
    uint64_t raw = 0;
    if (!interlaced) {
        raw = h * rowBytes(w);
    } else {
        static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : pass) {
            const uint64_t columns =
                w > uint64_t(p[0]) ? (w - uint64_t(p[0]) + uint64_t(p[2]) - 1) / uint64_t(p[2]) : 0;
            const uint64_t rows = h > uint64_t(p[1]) ? (h - uint64_t(p[1]) + uint64_t(p[3]) - 1) / uint64_t(p[3]) : 0;
            if (columns && rows) raw += rows * rowBytes(columns);
        }
    }
    uint64_t rowsRoom = (w * depth + 7) / 8 * h * channels + h;
    while (rowsRoom < raw) rowsRoom *= 2;
    const uint64_t sample = depth == 16 ? 2 : 1;
    // Grey and grey with alpha are decoded as they are and converted after; the rest straight to RGBA.
    const uint64_t decodedChannels = channels >= 3 || colourType == 3 ? 4 : channels;
    const uint64_t pixels = w * h * decodedChannels * sample;
    uint64_t total = rowsRoom + pixels + (interlaced ? pixels / 2 + 1 : 0);
    if (decodedChannels != 4) total += w * h * 4 * sample;
    if (sample == 2) total += w * h * 4;
    return total;
}

struct ImageHeader {
    int width = 0, height = 0;
    size_t decodeBudget = 0;  // what stb_image may hold while it decodes the file
};

// Everything about an image file that can be known without decoding it: that every chunk lies
// inside the file, that it is a PNG, its size, within the limit, and the memory its decoding
// takes, within that limit.
ImageHeader checkImageHeader(const std::vector<uint8_t>& bytes, const std::string& file) {
    size_t idat = 0;
    if (!pngChunksFitTheFile(bytes, idat))
        throw LoadError(file + ": not a PNG image (a chunk runs past the end of the file)");
    int width = 0, height = 0, channels = 0;
    // The header alone says how much memory the pixels would take; a small file may claim a
    // huge image, so the claim is checked before anything is decoded.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels))
        throw LoadError(file + ": not a PNG image (" + stbi_failure_reason() + ")");
    if (width > maxImageSide || height > maxImageSide)
        throw LoadError(file + ": the image is " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels, larger than the limit of " + std::to_string(maxImageSide) + "x" +
                        std::to_string(maxImageSide));
    const uint64_t decoding = pngDecodeBytes(bytes);
    if (decoding > maxImageDecodeBytes)
        throw LoadError(file + ": decoding the " + std::to_string(width) + "x" + std::to_string(height) + " image (" +
                        std::to_string(int(bytes[24])) + " bits" + (bytes[28] == 1 ? ", interlaced" : "") +
                        ") would take " + std::to_string((decoding + (1 << 19)) >> 20) +
                        " MB, more than the limit of " + std::to_string(maxImageDecodeBytes >> 20) + " MB");
    // The compressed data is gathered in one block that grows by doubling, then inflated; a
    // little room for the decoder's own tables.
    return {width, height, size_t(decoding) + 2 * idat + (size_t{1} << 20)};
}

std::vector<uint8_t> decodePixels(const std::vector<uint8_t>& bytes, const ImageHeader& header,
                                  const std::string& file) {
    int width = 0, height = 0, channels = 0;
    const detail::StbBudget budget(header.decodeBudget);
    uint8_t* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels && budget.refused())
        throw LoadError(file + ": not a PNG image (its data inflates to more than " + std::to_string(header.width) +
                        "x" + std::to_string(header.height) + " pixels need)");
    if (!pixels) throw LoadError(file + ": not a PNG image (" + stbi_failure_reason() + ")");
    std::vector<uint8_t> rgba(pixels, pixels + size_t(width) * height * 4);
    stbi_image_free(pixels);
    return rgba;
}

}  // namespace

std::string readTextFile(const std::filesystem::path& file, size_t limit) {
    return readLimited<std::string>(file, limit);
}

std::unique_ptr<Texture> loadTexture(const std::filesystem::path& file, const std::string& name) {
    return readTexture(readBytes(file), name, file.string());
}

std::unique_ptr<AudioClip> loadAudioClip(const std::filesystem::path& file, const std::string& name) {
    return decodeAudioClip(readBytes(file), name, file.string());
}

std::unique_ptr<Texture> decodeTexture(const std::vector<uint8_t>& bytes, const std::string& name,
                                       const std::string& file) {
    const ImageHeader header = checkImageHeader(bytes, file);
    return std::make_unique<Texture>(name, header.width, header.height, decodePixels(bytes, header, file));
}

std::unique_ptr<Texture> readTexture(std::vector<uint8_t> bytes, const std::string& name, const std::string& file) {
    const ImageHeader header = checkImageHeader(bytes, file);
    // The file's bytes are kept (a tenth of the pixels' size) for the decoding, when the image is
    // first drawn, and again should the renderer need to upload it anew.
    auto kept = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return std::make_unique<Texture>(name, header.width, header.height, [kept, file, header] {
        std::vector<uint8_t> pixels = decodePixels(*kept, header, file);
        if (pixels.size() != size_t(header.width) * size_t(header.height) * 4)
            throw LoadError(file + ": the image's size changed while decoding");
        return pixels;
    });
}

std::unique_ptr<AudioClip> decodeAudioClip(const std::vector<uint8_t>& bytes, const std::string& name,
                                           const std::string& file) {
    const auto fail = [&](const std::string& what) { return LoadError(file + ": not a WAV sound: " + what); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw fail("no RIFF/WAVE header");

    int format = 0, channels = 0, sampleRate = 0, bits = 0;
    size_t blockAlign = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t chunkSize = le32(&bytes[at + 4]);
        const size_t body = at + 8;
        // Compared as what is left of the file: body + chunkSize would wrap on 32 bits.
        if (chunkSize > bytes.size() - body) throw fail("a chunk runs past the end of the file");
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            if (chunkSize < 16) throw fail("format chunk too short");
            format = le16(&bytes[body]);
            if (format != pcmFormat && format != imaAdpcmFormat)
                throw fail("only PCM and IMA ADPCM sound is supported");
            channels = le16(&bytes[body + 2]);
            sampleRate = static_cast<int>(le32(&bytes[body + 4]));
            blockAlign = le16(&bytes[body + 12]);
            bits = le16(&bytes[body + 14]);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            data = &bytes[body];
            dataSize = chunkSize;
        }
        at = body + chunkSize + (chunkSize & 1);
    }
    if (channels < 1 || channels > 2 || sampleRate <= 0) throw fail("missing or unsupported format chunk");
    if (!data) throw fail("no data chunk");
    // The sound's length, from the sizes alone, before anything is decoded.
    const auto checkLength = [&](size_t samples) {
        if (samples > maxSoundSamples || uint64_t(samples) > uint64_t(maxSoundSeconds) * uint64_t(sampleRate))
            throw LoadError(file + ": the sound is " + std::to_string(samples) + " samples at " +
                            std::to_string(sampleRate) + " a second, more than the limit of " +
                            std::to_string(maxSoundSeconds) + " s and " + std::to_string(maxSoundSamples) + " samples");
    };
    if (format == imaAdpcmFormat) {
        if (channels != 1 || bits != 4 || blockAlign <= 4) throw fail("IMA ADPCM must be mono, 4-bit, in blocks");
        // Each block: one sample in its header, two in every byte after it.
        const size_t blocks = dataSize / blockAlign, rest = dataSize % blockAlign;
        checkLength(blocks * (1 + 2 * (blockAlign - 4)) + (rest >= 4 ? 1 + 2 * (rest - 4) : 0));
        return std::make_unique<AudioClip>(name, sampleRate, decodeImaAdpcm(data, dataSize, blockAlign));
    }
    if (bits != 8 && bits != 16) throw fail("only 8- and 16-bit samples are supported");

    const size_t bytesPerFrame = size_t(channels) * (bits / 8);
    const size_t frames = dataSize / bytesPerFrame;
    checkLength(frames);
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

size_t decodedBytes(const Texture& texture) { return size_t(texture.width()) * size_t(texture.height()) * 4; }

size_t decodedBytes(const AudioClip& clip) { return clip.samples().size() * sizeof(float); }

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
