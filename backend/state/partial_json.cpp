#include "state/partial_json.h"

#include <cstddef>
#include <limits>
#include <utility>

#include "support/utf8.h"

namespace orvo {
namespace {

using J = nlohmann::json;

// Numbers too large read as infinities, at most this many: each costs one more pass over the
// text; beyond them an overflow is damage like any other.
constexpr std::size_t kMaxOverflows = 64;

// A number too large for a double: the how-manieth scalar value of the text it is, its sign, and
// where its digits stand.
struct Overflow {
  std::size_t ordinal;
  bool negative;
  std::size_t start;
  std::size_t length;
};

// nlohmann prefixes its messages with an exception id that says nothing to a reader, and
// quotes the bytes it last read as they are, which may not be UTF-8.
std::string parser_message(const std::exception& e) {
  std::string msg = e.what();
  if (msg.rfind("[json.exception.", 0) == 0) {
    const std::size_t close = msg.find("] ");
    if (close != std::string::npos) msg.erase(0, close + 2);
  }
  return utf8_lossy(msg);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Builds the value from the parser's events and, at the damage, closes what is open: arrays
// and the outermost object keep what they hold, inner objects are left out.
class Collector : public nlohmann::json_sax<J> {
 public:
  // `overflows`: the numbers of earlier passes, replaced by `null` in `text`.
  Collector(std::string_view text, const std::vector<Overflow>& overflows)
      : text_(text), overflows_(overflows) {}

  bool null() override { return scalar(J(nullptr)); }
  bool boolean(bool v) override { return scalar(J(v)); }
  bool number_integer(number_integer_t v) override { return number(J(v)); }
  bool number_unsigned(number_unsigned_t v) override { return number(J(v)); }
  bool number_float(number_float_t v, const string_t&) override { return number(J(v)); }
  bool string(string_t& v) override { return scalar(J(std::move(v))); }
  bool binary(binary_t& v) override { return scalar(J::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(J::object()); }
  bool key(string_t& k) override {
    commit();
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(J::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) override {
    // An overflow ends the pass; the next one reads `null` in its place.
    if (e.id == 406 && overflows_.size() < kMaxOverflows && !token.empty() &&
        token.size() <= position && text_.substr(position - token.size(), token.size()) == token) {
      overflow_ = Overflow{ordinal_, token[0] == '-', position - token.size(), token.size()};
      return false;
    }
    damage_ = parser_message(e);
    // The input ended right after a number's last digit: more digits may have been cut off.
    const bool at_end = position > text_.size();
    if (pending_ && at_end && !text_.empty() && is_digit(text_.back())) pending_.reset();
    commit();
    while (!frames_.empty()) {
      Frame f = std::move(frames_.back());
      frames_.pop_back();
      if (f.value.is_object() && !frames_.empty()) continue;  // a half-written record
      const std::size_t entries = f.value.size();
      if (f.value.is_array() && entries == 0 && !frames_.empty()) continue;  // nothing read
      const bool cut_member = f.value.is_array() && in_outer_object();
      place(std::move(f.value));
      if (cut_member) {
        members_.back() += " (" + std::to_string(entries) +
                           (entries == 1 ? " complete entry)" : " complete entries)");
      }
    }
    return false;
  }

  const std::optional<Overflow>& overflow() const { return overflow_; }

  PartialJson result() {
    commit();  // a number as the whole text
    PartialJson r;
    r.value = std::move(root_);
    r.damage = std::move(damage_);
    if (!r.damage.empty()) r.kept = std::move(members_);
    return r;
  }

 private:
  struct Frame {
    J value;
    std::string key;  // the member being read, in an object
  };

  bool scalar(J v) {
    commit();
    if (next_overflow_ < overflows_.size() && overflows_[next_overflow_].ordinal == ordinal_) {
      const double inf = std::numeric_limits<double>::infinity();
      v = J(overflows_[next_overflow_].negative ? -inf : inf);
      ++next_overflow_;
    }
    ++ordinal_;
    place(std::move(v));
    return true;
  }

  // A number is placed once the next event shows it was followed by something.
  bool number(J v) {
    commit();
    ++ordinal_;
    pending_ = std::move(v);
    return true;
  }

  bool open(J container) {
    commit();
    frames_.push_back({std::move(container), {}});
    return true;
  }

  bool close() {
    commit();
    J value = std::move(frames_.back().value);
    frames_.pop_back();
    place(std::move(value));
    return true;
  }

  void commit() {
    if (!pending_) return;
    J v = std::move(*pending_);
    pending_.reset();
    place(std::move(v));
  }

  bool in_outer_object() const { return frames_.size() == 1 && frames_[0].value.is_object(); }

  void place(J v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return;
    }
    Frame& top = frames_.back();
    if (top.value.is_array()) {
      top.value.push_back(std::move(v));
      return;
    }
    if (in_outer_object()) members_.push_back(top.key);
    top.value[top.key] = std::move(v);
  }

  std::string_view text_;
  const std::vector<Overflow>& overflows_;
  std::size_t next_overflow_ = 0;
  std::size_t ordinal_ = 0;  // scalar values seen
  std::vector<Frame> frames_;
  std::optional<J> pending_;
  std::optional<J> root_;
  std::vector<std::string> members_;
  std::string damage_;
  std::optional<Overflow> overflow_;
};

}  // namespace

PartialJson read_partial_json(std::string_view text) {
  std::string work(text);
  std::vector<Overflow> overflows;
  for (;;) {
    Collector collector(work, overflows);
    J::sax_parse(work, &collector);
    if (const std::optional<Overflow>& o = collector.overflow()) {
      work.replace(o->start, o->length, "null");
      overflows.push_back(*o);
      continue;
    }
    return collector.result();
  }
}

}  // namespace orvo
