#pragma once
// One result type for the whole back end: a value, or the error text that a
// command hands to the page as it stands.

#include <string>
#include <utility>
#include <variant>

namespace keldra {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  const std::string& error() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, Error> v_;
};

// Result of an operation that gives nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : failed_(true), error_(std::move(error.message)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

using Status = Result<void>;

// Inside a function that gives a Result: when `expr` (a Result) failed, gives
// its error text up; otherwise goes on.
#define TRY(expr)                                               \
  do {                                                          \
    if (auto&& keldra_try_ = (expr); !keldra_try_.ok())         \
      return ::keldra::Error{keldra_try_.error()};              \
  } while (0)

// Inside a function that gives a Result: `decl = ` the value of `expr`, or its
// error text given up: TRY_VALUE(auto db, open_connection(path));
#define TRY_VALUE(decl, expr) KELDRA_TRY_VALUE_(decl, expr, KELDRA_TRY_NAME_(__LINE__))
#define KELDRA_TRY_NAME_(line) KELDRA_TRY_JOIN_(keldra_try_, line)
#define KELDRA_TRY_JOIN_(a, b) a##b
#define KELDRA_TRY_VALUE_(decl, expr, tmp)                                      \
  auto tmp = (expr);                                                            \
  if (!tmp.ok()) return ::keldra::Error{tmp.error()};                           \
  decl = std::move(tmp).value()

}  // namespace keldra
