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
  if (a < 1e9) {
    // Most layout values have a few decimals. r / 10^k is correctly rounded, so when it
    // equals the value the k-decimal text reads back to it; the first such k is shortest.
    static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    for (int k = 0; k <= 6; ++k) {
      const double r = std::round(a * kPow10[k]);
      if (r / kPow10[k] != a) continue;
      const auto n = static_cast<std::uint64_t>(r);
      if (k == 0) {
        appendUnsigned(out, n);
        return;
      }
      char digits[24];
      int count = 0;
      for (std::uint64_t m = n; m != 0; m /= 10) digits[count++] = static_cast<char>('0' + m % 10);
      for (int i = 0, j = count - 1; i < j; ++i, --j) std::swap(digits[i], digits[j]);
      appendPlain(out, digits, count, count - 1 - k);
      return;
    }
  }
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
