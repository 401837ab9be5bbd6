#include "render/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvo::render {
namespace {

// floor(log10(a)) for a in [1e-7, 1e15), or one off where a lies next to a power of
// ten (the callers correct that); a table look-up instead of the library's log10.
int floorLog10(double a) {
  static constexpr double kPowers[] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                                       1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                       1e9,  1e10, 1e11, 1e12, 1e13, 1e14};
  int e = -8;
  for (double p : kPowers) e += a >= p;
  return e;
}

// Below this, a double's neighbours lie closer than 10^-7, far inside a thousandth.
constexpr double kFewDecimalsLimit = 1e9;

// "00" to "99", so the digits come two per division.
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes n's digits backwards so they end just before `end`; returns their start.
char* writeUnsignedBefore(char* end, std::uint64_t n) {
  char* p = end;
  while (n >= 100) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (n >= 10) {
    *--p = kDigitPairs[n * 2 + 1];
    *--p = kDigitPairs[n * 2];
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return p;
}

void appendUnsigned(std::string& out, std::uint64_t n) {
  char buf[24];
  char* end = buf + sizeof buf;
  out.append(writeUnsignedBefore(end, n), end);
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

// A positive finite double as mantissa × 2^exponent.
struct Binary {
  std::uint64_t mantissa;
  int exponent;
  bool narrowBelow;  // the gap to the next lower double is half the gap above
};

Binary decompose(double a) {
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const std::uint64_t fraction = bits & ((1ull << 52) - 1);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0) return {fraction, -1074, false};
  return {fraction | (1ull << 52), biased - 1075, fraction == 0 && biased > 1};
}

// Unsigned integer of up to 1280 bits, enough for every double scaled by its decimal
// exponent. Only the rare numbers outside the quick paths come here, so nothing of it
// is inlined: it would only make the WebAssembly module bigger.
#define ORVO_COLD __attribute__((noinline, cold))
class Big {
 public:
  explicit Big(std::uint64_t v = 0) {
    while (v != 0) {
      limb_[size_++] = static_cast<std::uint32_t>(v);
      v >>= 32;
    }
  }
  ORVO_COLD void mulSmall(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb_[i]) * m + carry;
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }
  ORVO_COLD void mulPow10(int k) {
    for (; k >= 9; k -= 9) mulSmall(1000000000u);
    static constexpr std::uint32_t kSmall[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    if (k > 0) mulSmall(kSmall[k]);
  }
  ORVO_COLD void shiftLeft(int bits) {
    if (size_ == 0) return;
    const int limbs = bits / 32;
    const int rest = bits % 32;
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        const std::uint32_t v = limb_[i];
        limb_[i] = (v << rest) | carry;
        carry = v >> (32 - rest);
      }
      if (carry != 0) limb_[size_++] = carry;
    }
    if (limbs != 0) {
      for (int i = size_ - 1; i >= 0; --i) limb_[i + limbs] = limb_[i];
      for (int i = 0; i < limbs; ++i) limb_[i] = 0;
      size_ += limbs;
    }
  }
  ORVO_COLD void add(const Big& b) {
    std::uint64_t carry = 0;
    const int n = size_ > b.size_ ? size_ : b.size_;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t t = carry + (i < size_ ? limb_[i] : 0u) + (i < b.size_ ? b.limb_[i] : 0u);
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    size_ = n;
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }
  // Requires *this >= b.
  ORVO_COLD void sub(const Big& b) {
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      std::int64_t t =
          static_cast<std::int64_t>(limb_[i]) - (i < b.size_ ? b.limb_[i] : 0) - borrow;
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += static_cast<std::int64_t>(1) << 32;
      limb_[i] = static_cast<std::uint32_t>(t);
    }
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }
  // Divides by `d` and returns the remainder.
  ORVO_COLD std::uint32_t divSmall(std::uint32_t d) {
    std::uint64_t rem = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t cur = (rem << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(cur / d);
      rem = cur % d;
    }
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
    return static_cast<std::uint32_t>(rem);
  }
  bool isZero() const { return size_ == 0; }
  ORVO_COLD friend int compare(const Big& a, const Big& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    return 0;
  }

 private:
  std::uint32_t limb_[40] = {};
  int size_ = 0;
};

// The exact decimal digits of mantissa × 2^exponent for exponent >= 0.
ORVO_COLD void appendBigInteger(std::string& out, std::uint64_t mantissa, int exponent) {
  if (exponent <= 10) {
    appendUnsigned(out, mantissa << exponent);
    return;
  }
  Big value(mantissa);
  value.shiftLeft(exponent);
  std::uint32_t groups[40];
  int count = 0;
  while (!value.isZero()) groups[count++] = value.divSmall(1000000000u);
  appendUnsigned(out, groups[--count]);
  while (count > 0) {
    char buf[9];
    std::uint32_t g = groups[--count];
    for (int i = 8; i >= 0; --i, g /= 10) buf[i] = static_cast<char>('0' + g % 10);
    out.append(buf, 9);
  }
}

// Shortest digits that read back to `a`, closest to it among those (Burger and
// Dybvig's free-format method on exact integers). Works for every positive double.
ORVO_COLD void appendNumberBig(std::string& out, double a) {
  const Binary b = decompose(a);
  const bool even = (b.mantissa & 1) == 0;
  // a = r / s; reading back gives a for anything closer than mHigh / s above or
  // mLow / s below (or exactly that far, when the mantissa is even).
  Big r(b.mantissa), s(1), mHigh(1), mLow(1);
  if (b.exponent >= 0) {
    r.shiftLeft(b.exponent + 2);
    s = Big(4);
    mHigh.shiftLeft(b.exponent + 1);
    mLow.shiftLeft(b.narrowBelow ? b.exponent : b.exponent + 1);
  } else {
    r.shiftLeft(2);
    s.shiftLeft(2 - b.exponent);
    mHigh = Big(2);
    mLow = Big(b.narrowBelow ? 1 : 2);
  }
  int k = static_cast<int>(std::ceil(std::log10(a)));
  if (k >= 0) {
    s.mulPow10(k);
  } else {
    r.mulPow10(-k);
    mHigh.mulPow10(-k);
    mLow.mulPow10(-k);
  }
  // Make (r + mHigh) / s lie in [0.1, 1): the first digit is then the first after the point.
  const auto highReaches = [&](const Big& bound) {
    Big high = r;
    high.add(mHigh);
    const int c = compare(high, bound);
    return even ? c >= 0 : c > 0;
  };
  while (highReaches(s)) {
    s.mulSmall(10);
    ++k;
  }
  for (;;) {
    Big high = r;
    high.add(mHigh);
    high.mulSmall(10);
    const int c = compare(high, s);
    if (even ? c >= 0 : c > 0) break;
    r.mulSmall(10);
    mHigh.mulSmall(10);
    mLow.mulSmall(10);
    --k;
  }
  char digits[24];
  int count = 0;
  for (;;) {
    r.mulSmall(10);
    mHigh.mulSmall(10);
    mLow.mulSmall(10);
    int d = 0;
    while (compare(r, s) >= 0) {
      r.sub(s);
      ++d;
    }
    const int low = compare(r, mLow);
    const bool lowOk = even ? low <= 0 : low < 0;
    const bool highOk = highReaches(s);
    if (!lowOk && !highOk) {
      digits[count++] = static_cast<char>('0' + d);
      continue;
    }
    if (lowOk && highOk) {
      Big twice = r;
      twice.shiftLeft(1);
      const int c = compare(twice, s);
      if (c > 0 || (c == 0 && (d & 1) != 0)) ++d;
    } else if (highOk) {
      ++d;
    }
    digits[count++] = static_cast<char>('0' + d);
    break;
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  appendPlain(out, digits, count, k - 1);
}

// Shortest form by exact integer arithmetic, for a non-integer `a` in [1e-3, 1e15)
// whose 15-digit form the quick test missed, so it needs 16 or 17 digits; `e10` is
// floor(log10(a)) or one off. Among the forms of the smallest length that read back
// to `a`, the one closest to it, as JavaScript picks. Returns false outside the range
// it can do exactly.
__attribute__((noinline)) bool appendNumberExact(std::string& out, double a, int e10) {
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
  for (int digits = 16; digits <= 17; ++digits) {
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
  if (a < kFewDecimalsLimit) {
    // Most coordinates have one to three decimals. Below the limit, decimals with d
    // places lie far further apart than neighbouring doubles, so round(a · 10^d) / 10^d
    // is the only candidate with d places, and the fewest places that read back give
    // the shortest form. Both operands of the division are exact and the division is
    // correctly rounded, so comparing it with the value is an exact read-back test.
    static constexpr double kScale[] = {10, 100, 1000};
    static constexpr std::uint64_t kIntScale[] = {10, 100, 1000};
    for (int d = 0; d < 3; ++d) {
      const double m = std::round(a * kScale[d]);
      if (m / kScale[d] != a) continue;
      const auto n = static_cast<std::uint64_t>(m);
      char buf[32];
      char* point = buf + 20;
      char* begin = writeUnsignedBefore(point, n / kIntScale[d]);
      *point = '.';
      std::uint64_t f = n % kIntScale[d];
      for (int i = d; i >= 0; --i, f /= 10) point[1 + i] = static_cast<char>('0' + f % 10);
      int count = d + 1;
      while (count > 1 && point[count] == '0') --count;
      out.append(begin, point + 1 + count);
      return;
    }
  }
  int e10 = 0;
  if (a >= 1e-7 && a < 1e15) {
    // Any decimal of at most 15 digits survives a trip through double, so at most one
    // 15-digit decimal reads back to the value, and when one does, it is the shortest
    // form padded with zeros. m / 10^k is correctly rounded (both exact), so comparing
    // it with the value is an exact read-back test.
    static constexpr double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    e10 = floorLog10(a);
    int k = 14 - e10;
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
  if (a >= 1e-3 && a < 1e15 && appendNumberExact(out, a, e10)) return;
  appendNumberBig(out, a);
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
  const Binary b = decompose(std::fabs(value));
  if (b.exponent >= 0) {
    appendBigInteger(out, b.mantissa, b.exponent);
    out += ".0";
    return;
  }
  // tenths = round(10 · mantissa / 2^shift), halves up, on exact integers.
  const int shift = -b.exponent;
  std::uint64_t tenths = 0;
  if (shift <= 60) {  // beyond, the value is below 2^-7 and rounds to 0.0
    const std::uint64_t scaled = b.mantissa * 10;  // below 2^57
    tenths = scaled >> shift;
    if (((scaled >> (shift - 1)) & 1) != 0) ++tenths;
  }
  char buf[24];
  char* end = buf + sizeof buf;
  end[-2] = '.';
  end[-1] = static_cast<char>('0' + tenths % 10);
  out.append(writeUnsignedBefore(end - 2, tenths / 10), end);
}

}  // namespace orvo::render
