// Small helpers for reading setting values.
#pragma once

#include "core/ascii.h"

#include <string>
#include <type_traits>
#include <variant>

// A boolean is itself, a number is true when not 0, a text when not empty.
template <class Value>
bool setting_truth(const Value& value) {
    return std::visit(
        [](const auto& v) -> bool {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) return v;
            else if constexpr (std::is_arithmetic_v<V>) return v != 0;
            else return !v.empty();
        },
        value);
}

