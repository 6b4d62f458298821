#pragma once

#include <cstddef>

// What a property's or a lessee's texts may hold, as the server's add_property and add_lessee
// accept them. The program checks the same limits before sending a batch (the CSV import), so a
// file is refused row by row in the preview instead of whole by the server. Lengths count
// Unicode characters (code points); dates are years kMinYear to kMaxYear.
namespace recordlimits {

inline constexpr std::size_t kEmail = 254;
inline constexpr std::size_t kPropertyName = 200;
inline constexpr std::size_t kAddress = 500;
inline constexpr std::size_t kLesseeName = 200;
inline constexpr std::size_t kOccupation = 100;
inline constexpr std::size_t kPhone = 50;
inline constexpr std::size_t kUnitInfo = 200;
inline constexpr std::size_t kNote = 2000;
inline constexpr double kMaxAmount = 1e12;
inline constexpr int kMinYear = 1900;
inline constexpr int kMaxYear = 2100;

} // namespace recordlimits
