#pragma once
// Most-significant-bit-first writer into a fixed byte buffer, as A/52 orders bits.

#include <cstddef>
#include <cstdint>
#include <span>

namespace a52 {

class BitWriter {
public:
    explicit BitWriter(std::span<std::uint8_t> out) : out_(out) {}

    // Writes the low `count` (0..32) bits of `value`; a count of 0 writes
    // nothing. Bits reach the buffer 32 at a time, the rest on Flush(). Past
    // the end of the buffer nothing is stored, but the position still
    // advances so the caller can see the overflow.
    void Put(int count, std::uint32_t value)
    {
        acc_ = acc_ << count | (std::uint64_t(value) & ((std::uint64_t(1) << count) - 1));
        pending_ += count;
        bits_ += std::size_t(count);
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto word = std::uint32_t(acc_ >> pending_);
            Store(std::uint8_t(word >> 24));
            Store(std::uint8_t(word >> 16));
            Store(std::uint8_t(word >> 8));
            Store(std::uint8_t(word));
        }
    }
    void Flag(bool value) { Put(1, value ? 1u : 0u); }

    // Put(widths[i], values[i]) for every i, with the writer's state held in
    // locals: a byte stored through the buffer could alias the members, which
    // would otherwise be reloaded after every store. While a word's room is left,
    // every field stores the word it would complete and keeps it only once 32 bits
    // are pending: where words fill up varies from field to field, and a branch on
    // it would be mispredicted. A word stored early is stored again whole later.
    void PutAll(std::span<const std::uint8_t> widths, std::span<const std::uint32_t> values)
    {
        std::uint64_t acc = acc_;
        int pending = pending_;
        std::size_t byte = byte_, bits = bits_;
        std::uint8_t* const out = out_.data();
        const std::size_t size = out_.size();
        std::size_t i = 0;
        for (; i < widths.size() && byte + 4 <= size; ++i) {
            const int count = widths[i];
            acc = acc << count | (std::uint64_t(values[i]) & ((std::uint64_t(1) << count) - 1));
            pending += count;
            bits += std::size_t(count);
            const auto word = std::uint32_t(acc >> (pending & 31));   // pending < 64
            out[byte] = std::uint8_t(word >> 24);
            out[byte + 1] = std::uint8_t(word >> 16);
            out[byte + 2] = std::uint8_t(word >> 8);
            out[byte + 3] = std::uint8_t(word);
            const int whole = pending >> 5;
            byte += std::size_t(4 * whole);
            pending -= 32 * whole;
        }
        for (; i < widths.size(); ++i) {
            const int count = widths[i];
            acc = acc << count | (std::uint64_t(values[i]) & ((std::uint64_t(1) << count) - 1));
            pending += count;
            bits += std::size_t(count);
            if (pending >= 32) {
                pending -= 32;
                const auto word = std::uint32_t(acc >> pending);
                for (int shift = 24; shift >= 0; shift -= 8, ++byte)
                    if (byte < size)
                        out[byte] = std::uint8_t(word >> shift);
            }
        }
        acc_ = acc;
        pending_ = pending;
        byte_ = byte;
        bits_ = bits;
    }

    // Zero bits up to the next byte boundary.
    void Align()
    {
        if (pending_ % 8 != 0)
            Put(8 - pending_ % 8, 0);
    }

    // Stores the whole bytes still held back.
    void Flush()
    {
        for (; pending_ >= 8; pending_ -= 8)
            Store(std::uint8_t(acc_ >> (pending_ - 8)));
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
    int pending_ = 0;               // bits in acc_ not yet stored (< 32 between calls)
    std::size_t byte_ = 0;
    std::size_t bits_ = 0;
};

// Same interface, counting only: the packer sizes a frame with it.
class BitCounter {
public:
    void Put(int count, std::uint32_t) { bits_ += std::size_t(count); }
    void Flag(bool) { ++bits_; }
    void PutAll(std::span<const std::uint8_t> widths, std::span<const std::uint32_t>)
    {
        for (const std::uint8_t w : widths)
            bits_ += w;
    }
    std::size_t Bits() const { return bits_; }

private:
    std::size_t bits_ = 0;
};

} // namespace a52
