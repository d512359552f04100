#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "kevra/huge_blocks.h"

namespace kevra {

// The lookup table of an index, every slot zero bytes to begin with: plain memory while small, huge
// pages once large. The table of a large box is megabytes of fresh memory at each growth, and
// faulted in page by page that took the UI thread 25-100 ms on a virtual machine whose host takes
// freed memory back (a growth of the archive in the middle of the monthly archive run).
template <typename Slot> class SlotTable {
    static_assert(std::is_trivially_copyable_v<Slot> && std::is_trivially_destructible_v<Slot>);

public:
    SlotTable() = default;
    explicit SlotTable(size_t count) : size_(count) {
        if (count * sizeof(Slot) >= detail::kHugePageBytes) {
            block_ = detail::takeHugeBlock(count * sizeof(Slot), true);
            data_ = static_cast<Slot *>(block_.data);
        }
        if (!data_) {
            small_.reset(new Slot[count]()); // zeroed
            data_ = small_.get();
        }
    }
    ~SlotTable() { detail::giveHugeBlock(block_); }
    SlotTable(SlotTable &&o) noexcept { swap(o); }
    SlotTable &operator=(SlotTable &&o) noexcept {
        SlotTable(std::move(o)).swap(*this);
        return *this;
    }
    SlotTable(const SlotTable &) = delete;
    SlotTable &operator=(const SlotTable &) = delete;

    void swap(SlotTable &o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(block_, o.block_);
        std::swap(small_, o.small_);
    }

    size_t size() const { return size_; }
    Slot &operator[](size_t i) { return data_[i]; }
    const Slot &operator[](size_t i) const { return data_[i]; }
    Slot *begin() { return data_; }
    Slot *end() { return data_ + size_; }
    const Slot *begin() const { return data_; }
    const Slot *end() const { return data_ + size_; }

private:
    Slot *data_ = nullptr;
    size_t size_ = 0;
    detail::HugeBlock block_;
    std::unique_ptr<Slot[]> small_;
};

} // namespace kevra
