// Amounts in the month file are 8-byte Microsoft Binary Format doubles:
// byte 7 the exponent biased by 128 (0 means zero), bit 7 of byte 6 the
// sign, and 55 fraction bits below an implied leading 1 in bits 6..0 of
// byte 6 and bytes 5 down to 0:
//   value = (-1)^sign × (1 + f / 2^55) × 2^(e - 129)
// Pure functions; nothing thrown.
#pragma once

#include <array>
#include <cstdint>

namespace books {

using MbfBytes = std::array<std::uint8_t, 8>;

/// The largest magnitude an MBF double holds, about 1.7 × 10^38.
double mbfMax();

/// Exact for every double in MBF range (the 52 fraction bits shifted left
/// by 3). Magnitudes beyond the range are stored as the largest MBF value
/// of their sign, those below it (and NaN) as zero.
MbfBytes encodeMbf(double value);

/// Rounds the 55 fraction bits to 52, to nearest with ties to even.
double decodeMbf(const std::uint8_t* bytes);
inline double decodeMbf(const MbfBytes& bytes) {
  return decodeMbf(bytes.data());
}

}  // namespace books
