#pragma once
// Most-significant-bit-first writer into a fixed byte buffer, as A/52 orders bits.

#include <cstddef>
#include <cstdint>
#include <span>

namespace a52 {

class BitWriter {
public:
    explicit BitWriter(std::span<std::uint8_t> out) : out_(out) {}

    // Writes the low `count` (0..32) bits of `value`. Past the end of the
    // buffer nothing is stored, but the position still advances so the
    // caller can see the overflow.
    void Put(int count, std::uint32_t value)
    {
        if (count == 0)
            return;
        acc_ = acc_ << count | (std::uint64_t(value) & ((std::uint64_t(1) << count) - 1));
        pending_ += count;
        bits_ += std::size_t(count);
        while (pending_ >= 8) {
            pending_ -= 8;
            Store(std::uint8_t(acc_ >> pending_));
        }
    }
    void Flag(bool value) { Put(1, value ? 1u : 0u); }

    // Zero bits up to the next byte boundary.
    void Align()
    {
        if (pending_ > 0)
            Put(8 - pending_, 0);
    }

    std::size_t Bits() const { return bits_; }
    bool Overflowed() const { return bits_ > out_.size() * 8; }

private:
    void Store(std::uint8_t byte)
    {
        if (byte_ < out_.size())
            out_[byte_] = byte;
        ++byte_;
    }

    std::span<std::uint8_t> out_;
    std::uint64_t acc_ = 0;
    int pending_ = 0;               // bits in acc_ not yet stored
    std::size_t byte_ = 0;
    std::size_t bits_ = 0;
};

// Same interface, counting only: the packer sizes a frame with it.
class BitCounter {
public:
    void Put(int count, std::uint32_t) { bits_ += std::size_t(count); }
    void Flag(bool) { ++bits_; }
    std::size_t Bits() const { return bits_; }

private:
    std::size_t bits_ = 0;
};

} // namespace a52
