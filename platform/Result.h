// Failures as values. Library code returns what failed instead of ending the
// process; only the programs (app/, tools/) print it and end, through
// platform::fatalError. C++20 has no std::expected: this is the part of it the
// show uses, named in the show's own style.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
  // What failed, for one line on stderr (fatalError folds line breaks, as a
  // compile log brings them).
  std::string what;
  // The fault lies in what the user asked for (a render size the context
  // cannot draw), not in the machine: programs end with their bad-arguments
  // status for it instead of 1.
  bool badArgument = false;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Only when ok().
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  // Only when not ok().
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace platform
