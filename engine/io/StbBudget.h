// How much memory stb_image may hold while it decodes an image on this thread. Its PNG reader
// makes room for the inflated data as the data comes, doubling as it goes, whatever the image's
// header says, so a 1x1 image whose data inflates to 2 GB would take 2 GB. Within a budget, an
// allocation that would take it past the budget fails and the decoder stops with "outofmem".
#pragma once

#include <cstddef>

namespace engine::detail {

class StbBudget {
public:
    explicit StbBudget(size_t bytes);  // for the life of the object, on this thread
    ~StbBudget();
    StbBudget(const StbBudget&) = delete;
    StbBudget& operator=(const StbBudget&) = delete;
    // True once an allocation was refused for going past the budget.
    bool refused() const;
    // The most bytes stb_image held at once within this budget.
    size_t peak() const;

private:
    size_t previousBudget_, previousPeak_;
    bool previousRefused_;
};

}  // namespace engine::detail
