// A small JSON reader for the bench's own result files (and the tests that check them).
#pragma once

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<JsonValue> items;                           // Array.
  std::vector<std::pair<std::string, JsonValue>> members; // Object, in file order.

  // The member of an object by name, or null when absent (or when this is not an object).
  const JsonValue *Find(const std::string &name) const;
};

// Parses a whole document; false with error set (and the offset in it) when it is not valid JSON.
bool ParseJson(const std::string &document, JsonValue &value, std::string &error);

// The text as a JSON string literal, quotes included.
std::string JsonQuote(const std::string &text);
