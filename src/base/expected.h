/*
 * Carries either a result or the error that replaced it in one object, with Unexpected marking
 * which side a constructor fills; the void form keeps only an optional error.
 */
#pragma once
// Expected<T, E>: a value or the error that prevented it; Unexpected<E> builds the error side.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace hwsuite {

template <typename E>
struct Unexpected {
  E error;
};

// Decays the argument, so an lvalue or a const reference yields an Unexpected holding its own copy
// of the error.
template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <typename T, typename E>
class [[nodiscard]] Expected {
 public:
  // Both constructors are implicit, so a function can return a plain value or unexpected(...)
  // directly; the index tags keep construction unambiguous even when T and E are the same type.
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() { return std::get<1>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> failure) : error_(std::move(failure.error)) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }

  E& error() { return *error_; }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace hwsuite
