// The one place that compiles stb_image's implementation, for every build of the engine. Its
// memory goes through a counting allocator, so a decode can be held to a budget (StbBudget.h).
#include "engine/io/StbBudget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Each block carries its size in front, so that a free knows what it gives back.
constexpr size_t header = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

thread_local size_t limit = SIZE_MAX;
thread_local size_t inUse = 0;
thread_local size_t most = 0;
thread_local bool failed = false;

bool fits(size_t more) {
    if (more > limit || inUse > limit - more) {
        failed = true;
        return false;
    }
    return true;
}

void* budgetMalloc(size_t size) {
    if (size > SIZE_MAX - header || !fits(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    inUse += size;
    if (inUse > most) most = inUse;
    return block + header;
}

void budgetFree(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - header;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    inUse -= size;
    std::free(block);
}

void* budgetRealloc(void* p, size_t size) {
    if (!p) return budgetMalloc(size);
    auto* block = static_cast<unsigned char*>(p) - header;
    size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    if (size > SIZE_MAX - header || (size > old && !fits(size - old))) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + header));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    inUse = inUse - old + size;
    if (inUse > most) most = inUse;
    return grown + header;
}

}  // namespace

namespace engine::detail {

StbBudget::StbBudget(size_t bytes) : previousBudget_(limit), previousPeak_(most), previousRefused_(failed) {
    limit = inUse + bytes < inUse ? SIZE_MAX : inUse + bytes;
    most = inUse;
    failed = false;
}

StbBudget::~StbBudget() {
    limit = previousBudget_;
    most = previousPeak_ > most ? previousPeak_ : most;
    failed = previousRefused_;
}

bool StbBudget::refused() const { return failed; }
size_t StbBudget::peak() const { return most; }

}  // namespace engine::detail

#define STBI_MALLOC(size) budgetMalloc(size)
#define STBI_REALLOC(p, size) budgetRealloc(p, size)
#define STBI_FREE(p) budgetFree(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
