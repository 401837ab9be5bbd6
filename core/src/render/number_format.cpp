#include "render/number_format.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvo::render {
namespace {

void appendUnsigned(std::string& out, std::uint64_t n) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  out.append(p, end);
}

// `digits` × 10^(exponent − digits + 1), i.e. d1.d2d3… × 10^exponent, as plain decimal.
void appendPlain(std::string& out, const char* digits, int count, int exponent) {
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<std::size_t>(count));
  } else if (exponent >= count - 1) {
    out.append(digits, static_cast<std::size_t>(count));
    out.append(static_cast<std::size_t>(exponent - count + 1), '0');
  } else {
    out.append(digits, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
  }
}

// Shortest round trip through printf: if some form of at most 15 significant digits
// reads back, the 15-digit rounding is that form padded with zeros (any decimal of at
// most 15 digits survives a trip through double), so stripping zeros gives it.
// Subnormals hold fewer digits and are searched from one digit up.
void appendNumberSlow(std::string& out, double magnitude) {
  char buf[40];
  for (int precision = magnitude < DBL_MIN ? 1 : 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
    if (precision < 17 && std::strtod(buf, nullptr) != magnitude) continue;
    char digits[20];
    int count = 0;
    const char* p = buf;
    for (; *p != 'e'; ++p)
      if (*p != '.') digits[count++] = *p;
    const int exponent = std::atoi(p + 1);
    while (count > 1 && digits[count - 1] == '0') --count;
    appendPlain(out, digits, count, exponent);
    return;
  }
}

// Shortest form by exact integer arithmetic, for a non-integer `a` in [1e-3, 1e15)
// whose 15-digit form the quick test missed (usually it needs 16 or 17). Among the forms of the
// smallest length that read back to `a`, the one closest to it, as JavaScript picks.
// Returns false outside the range it can do exactly.
bool appendNumberExact(std::string& out, double a) {
  using u128 = unsigned __int128;
  static constexpr std::uint64_t kPow10[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
  int exp2 = 0;
  const double fraction = std::frexp(a, &exp2);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = 53 - exp2;  // a = mantissa / 2^shift exactly
  if (shift <= 0 || shift > 63) return false;
  // Below a power of two the gap to the next lower double is half as wide.
  const bool narrowBelow = mantissa == (1ull << 52);
  int e10 = static_cast<int>(std::floor(std::log10(a)));
  for (int digits = 15; digits <= 17; ++digits) {
    u128 q = 0, r = 0;
    int k = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      k = digits - 1 - e10;  // a · 10^k has `digits` digits before the point
      if (k < 0 || k > 19) return false;
      const u128 x = static_cast<u128>(mantissa) * kPow10[k];
      q = x >> shift;
      r = x - (q << shift);
      if (q >= kPow10[digits]) {
        ++e10;
      } else if (q < kPow10[digits - 1]) {
        --e10;
      } else {
        break;
      }
    }
    // Distances of q / 10^k (below) and (q + 1) / 10^k (above) from a, in units of
    // 1 / (10^k · 2^shift); half the gap to a neighbouring double is 10^k / 2 of them.
    const u128 unit = static_cast<u128>(kPow10[k]);
    const u128 below = r;
    const u128 above = (static_cast<u128>(1) << shift) - r;
    const bool even = (mantissa & 1) == 0;
    const auto within = [&](u128 distance, bool narrow) {
      const u128 twice = narrow ? 4 * distance : 2 * distance;
      return twice < unit || (twice == unit && even);
    };
    const bool belowOk = within(below, narrowBelow);
    const bool aboveOk = r != 0 && within(above, false);
    if (!belowOk && !aboveOk) continue;
    u128 chosen = q;
    if (!belowOk || (aboveOk && (above < below || (above == below && (q & 1) != 0))))
      chosen = q + 1;
    int exponent = e10;
    if (chosen == kPow10[digits]) {  // 99…9 + 1
      chosen /= 10;
      ++exponent;
    }
    char text[20];
    auto n = static_cast<std::uint64_t>(chosen);
    for (int i = digits - 1; i >= 0; --i, n /= 10) text[i] = static_cast<char>('0' + n % 10);
    int count = digits;
    while (count > 1 && text[count - 1] == '0') --count;
    appendPlain(out, text, count, exponent);
    return true;
  }
  return false;
}

}  // namespace

void appendNumber(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (value == 0) {  // also -0, which JavaScript writes as 0
    out += '0';
    return;
  }
  if (value < 0) out += '-';
  const double a = std::fabs(value);
  if (std::isinf(a)) {
    out += "Infinity";
    return;
  }
  if (a < 9007199254740992.0 && a == std::floor(a)) {
    appendUnsigned(out, static_cast<std::uint64_t>(a));
    return;
  }
  if (a >= 1e-7 && a < 1e15) {
    // Any decimal of at most 15 digits survives a trip through double, so at most one
    // 15-digit decimal reads back to the value, and when one does, it is the shortest
    // form padded with zeros. m / 10^k is correctly rounded (both exact), so comparing
    // it with the value is an exact read-back test.
    static constexpr double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int k = 14 - static_cast<int>(std::floor(std::log10(a)));
    if (k >= 0 && k <= 22) {
      double m = std::round(a * kPow10[k]);
      if (m >= 1e15 && k > 0) m = std::round(a * kPow10[--k]);
      if (m < 1e14 && k < 22) m = std::round(a * kPow10[++k]);
      if (m >= 1e14 && m < 1e15 && m / kPow10[k] == a) {
        char digits[16];
        auto n = static_cast<std::uint64_t>(m);
        for (int i = 14; i >= 0; --i, n /= 10) digits[i] = static_cast<char>('0' + n % 10);
        int count = 15;
        while (digits[count - 1] == '0') --count;
        appendPlain(out, digits, count, 14 - k);
        return;
      }
    }
  }
  if (a >= 1e-3 && a < 1e15 && appendNumberExact(out, a)) return;
  appendNumberSlow(out, a);
}

void appendFixed1(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return;
  }
  // JavaScript's toFixed keeps the sign of any negative value, even one that rounds to 0.
  if (value < 0) out += '-';
  const double a = std::fabs(value);
  if (a < 4e14) {
    // 10·a = t + e exactly; t − floor(t) is exact and, unless it is exactly one half, at
    // least one unit of t away from one half, which the error e cannot bridge.
    const double t = a * 10;
    const double e = std::fma(a, 10, -t);
    double n = std::floor(t);
    const double d = t - n;
    if (d > 0.5 || (d == 0.5 && e >= 0)) n += 1;
    const auto tenths = static_cast<std::uint64_t>(n);
    appendUnsigned(out, tenths / 10);
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
    return;
  }
  // Here the double is a multiple of 1/16, so four decimals are its exact value.
  char buf[400];
  const int len = std::snprintf(buf, sizeof buf, "%.4f", a);
  const int point = len - 5;
  const bool up = buf[point + 2] >= '5';
  buf[point + 2] = '\0';
  if (up) {
    int i = point + 1;
    for (;; --i) {
      if (i == point) continue;
      if (i < 0) break;
      if (buf[i] != '9') {
        ++buf[i];
        break;
      }
      buf[i] = '0';
    }
    if (i < 0) out += '1';
  }
  out += buf;
}

}  // namespace orvo::render
