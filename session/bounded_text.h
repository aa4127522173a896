// A text of at most N code page 437 characters: assignment keeps the first N
// without error, concatenation is cut at 255 (or at the longer bound of a
// path it joins). Every field with a declared maximum is one of these, so no
// call site ever cuts a text by hand.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace session {

// The longest path the system takes (PATH_MAX; platform/files_linux.cpp
// holds it to the system's). A path from the environment, the command line
// or a file is kept whole up to it, never cut to a DOS field's width.
inline constexpr std::size_t kPathMax = 4096;

template <std::size_t N>
class BoundedText {
  static_assert(N >= 1 && N <= kPathMax, "texts hold 1 to 255 characters, paths up to kPathMax");

 public:
  static constexpr std::size_t kMax = N;

  BoundedText() = default;
  BoundedText(std::string_view text) : value_(text.substr(0, text.size() < N ? text.size() : N)) {}
  BoundedText(const char* text) : BoundedText(std::string_view(text)) {}
  BoundedText(const std::string& text) : BoundedText(std::string_view(text)) {}
  template <std::size_t M>
    requires(M <= 255 || M <= N)
  BoundedText(const BoundedText<M>& other) : BoundedText(other.view()) {}
  // A path made a shorter text is cut, so it is asked for by name.
  template <std::size_t M>
    requires(M > 255 && M > N)
  explicit BoundedText(const BoundedText<M>& other) : BoundedText(other.view()) {}

  BoundedText& operator=(std::string_view text) { return *this = BoundedText(text); }
  BoundedText& operator=(const char* text) { return *this = BoundedText(text); }
  BoundedText& operator=(const std::string& text) { return *this = BoundedText(text); }
  template <std::size_t M>
  BoundedText& operator=(const BoundedText<M>& other) { return *this = BoundedText(other.view()); }

  std::string_view view() const { return value_; }
  const std::string& str() const { return value_; }
  operator std::string_view() const { return value_; }
  const char* data() const { return value_.data(); }
  std::size_t size() const { return value_.size(); }
  std::size_t length() const { return value_.size(); }
  bool empty() const { return value_.empty(); }
  bool full() const { return value_.size() >= N; }

  // 0-based character access; a position outside the text reads as 0.
  char operator[](std::size_t i) const { return i < value_.size() ? value_[i] : '\0'; }
  std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>((*this)[i]); }
  char back() const { return value_.empty() ? '\0' : value_.back(); }

  // Appends as much as fits; the rest is dropped.
  BoundedText& operator+=(std::string_view text) {
    std::size_t room = N - value_.size();
    value_.append(text.substr(0, text.size() < room ? text.size() : room));
    return *this;
  }
  BoundedText& operator+=(char c) {
    if (value_.size() < N) value_.push_back(c);
    return *this;
  }
  void pop_back() {
    if (!value_.empty()) value_.pop_back();
  }
  void clear() { value_.clear(); }

  // Compared as byte strings with any text, bounded or not. One template
  // takes every kind of operand exactly, so no comparison is ambiguous.
  template <typename Other>
    requires std::convertible_to<const Other&, std::string_view>
  friend bool operator==(const BoundedText& a, const Other& b) {
    return a.view() == std::string_view(b);
  }
  template <typename Other>
    requires std::convertible_to<const Other&, std::string_view>
  friend std::strong_ordering operator<=>(const BoundedText& a, const Other& b) {
    return a.view().compare(std::string_view(b)) <=> 0;
  }

 private:
  std::string value_;
};

// The general text of the system: at most 255 characters.
using Text = BoundedText<255>;
// A path, whole.
using PathText = BoundedText<kPathMax>;

// What a concatenation holds: a Text, or a path when it joins one.
constexpr std::size_t JoinedBound(std::size_t n, std::size_t m) {
  const std::size_t longer = n > m ? n : m;
  return longer > 255 ? longer : 255;
}
template <std::size_t N, std::size_t M = 1>
using Joined = BoundedText<JoinedBound(N, M)>;

template <std::size_t N, std::size_t M>
Joined<N, M> operator+(const BoundedText<N>& a, const BoundedText<M>& b) {
  Joined<N, M> result(a.view());
  result += b.view();
  return result;
}
template <std::size_t N>
Joined<N> operator+(const BoundedText<N>& a, std::string_view b) {
  Joined<N> result(a.view());
  result += b;
  return result;
}
template <std::size_t N>
Joined<N> operator+(std::string_view a, const BoundedText<N>& b) {
  Joined<N> result(a);
  result += b.view();
  return result;
}
template <std::size_t N>
Joined<N> operator+(const BoundedText<N>& a, char c) {
  Joined<N> result(a.view());
  result += c;
  return result;
}

}  // namespace session
}  // namespace vantrell
