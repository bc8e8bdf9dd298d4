/*
 * Reads a JSON text into a tree of values by recursive descent, and quotes strings for writing.
 * One position moves forward through the text; each reading step starts at the first character of
 * its item and leaves the position just behind it. A failure returns false up through all levels,
 * and the outermost call turns the recorded reason and the position into the error message.
 */
#include "json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class Parser {
public:
  explicit Parser(const std::string &document) : text_(document) {}

  bool Document(JsonValue &value, std::string &error) {
    bool ok = Value(value, 0);
    SkipSpace();
    // A complete value isn't enough: "{} x" parses its object and then fails here, while blanks at
    // the end are allowed.
    if (ok && at_ != text_.size())
      ok = Fail("trailing characters");
    if (!ok)
      error = error_ + " at offset " + std::to_string(at_);
    return ok;
  }

private:
  // The outermost value has depth 0, so one 64 levels down is still read and one at 65 is refused.
  // This bounds the recursion, and with it the stack, on deeply nested input.
  static constexpr int kDeepest = 64;

  // Keeps the first reason, and returns false so that callers can write return Fail(...).
  bool Fail(const char *why) {
    if (error_.empty())
      error_ = why;
    return false;
  }

  void SkipSpace() {
    // strchr also finds the terminating zero of its list, so without the last test a zero byte in
    // the text would count as a blank.
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr && text_[at_] != '\0')
      ++at_;
  }

  bool Literal(const char *word) {
    const std::size_t length = std::strlen(word);
    // compare clips the range at the end of the text, so a cut-off "tru" is simply unequal to
    // "true".
    if (text_.compare(at_, length, word) != 0)
      return Fail("unknown literal");
    at_ += length;
    return true;
  }

  // Expects the position on the opening quote, which the callers have checked. The text is
  // appended to out with its escapes resolved, and the position ends behind the closing quote.
  bool String(std::string &out) {
    ++at_; // The opening quote.
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"')
        return true;
      if (static_cast<unsigned char>(c) < 0x20)
        return Fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as an unterminated
      // string.
      if (at_ >= text_.size())
        break;
      const char escape = text_[at_++];
      switch (escape) {
      case '"':
      case '\\':
      case '/':
        out += escape;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        if (at_ + 4 > text_.size())
          return Fail("short \\u escape");
        const unsigned long code = std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16);
        at_ += 4;
        // Only what the bench writes itself: code points below 0x800, as UTF-8.
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else {
          // Two bytes, the upper five bits and then the lower six: 0xE9 gives 0xC0 | 0x03 = 0xC3
          // and 0x80 | 0x29 = 0xA9.
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
        break;
      }
      default:
        return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }

  bool Number(double &out) {
    // strtod finds the end of the number itself; c_str() guarantees the terminating zero that
    // stops it at the end of the text.
    const char *start = text_.c_str() + at_;
    char *end = nullptr;
    out = std::strtod(start, &end);
    if (end == start)
      return Fail("bad number");
    at_ += static_cast<std::size_t>(end - start);
    return true;
  }

  // The first character after the blanks decides the type, and whatever starts no other type is
  // tried as a number. On failure the value may be left partly filled.
  bool Value(JsonValue &value, int depth) {
    if (depth > kDeepest)
      return Fail("nested too deeply");
    SkipSpace();
    if (at_ >= text_.size())
      return Fail("unexpected end");
    const char c = text_[at_];
    if (c == '{') {
      value.type = JsonValue::Type::Object;
      ++at_;
      SkipSpace();
      if (at_ < text_.size() && text_[at_] == '}') {
        ++at_;
        return true;
      }
      // An empty object has returned already, so a name must follow here, also after a comma:
      // {"a":1,} fails with "expected a member name".
      for (;;) {
        SkipSpace();
        if (at_ >= text_.size() || text_[at_] != '"')
          return Fail("expected a member name");
        std::pair<std::string, JsonValue> member;
        if (!String(member.first))
          return false;
        SkipSpace();
        if (at_ >= text_.size() || text_[at_] != ':')
          return Fail("expected ':'");
        ++at_;
        if (!Value(member.second, depth + 1))
          return false;
        // Members keep the order of the text, and a repeated name is stored again rather than
        // replacing the first.
        value.members.push_back(std::move(member));
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == '}') {
          ++at_;
          return true;
        }
        return Fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      value.type = JsonValue::Type::Array;
      ++at_;
      SkipSpace();
      if (at_ < text_.size() && text_[at_] == ']') {
        ++at_;
        return true;
      }
      for (;;) {
        JsonValue item;
        if (!Value(item, depth + 1))
          return false;
        value.items.push_back(std::move(item));
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == ']') {
          ++at_;
          return true;
        }
        return Fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      value.type = JsonValue::Type::String;
      return String(value.text);
    }
    if (c == 't' || c == 'f') {
      value.type = JsonValue::Type::Bool;
      value.boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      value.type = JsonValue::Type::Null;
      return Literal("null");
    }
    value.type = JsonValue::Type::Number;
    return Number(value.number);
  }

  // A reference, not a copy: the document must outlive the parser.
  const std::string &text_;
  std::size_t at_ = 0;
  std::string error_;
};

} // namespace

// A linear search in which the first of equal names wins. It returns null for an absent name and
// for values that aren't objects, since their member list is empty. The pointer goes into this
// value's own storage.
const JsonValue *JsonValue::Find(const std::string &name) const {
  for (const auto &member : members)
    if (member.first == name)
      return &member.second;
  return nullptr;
}

bool ParseJson(const std::string &document, JsonValue &value, std::string &error) {
  // Clears what an earlier parse left behind, since members and items are only ever appended.
  value = JsonValue();
  return Parser(document).Document(value, error);
}

std::string JsonQuote(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}
