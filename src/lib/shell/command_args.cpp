#include "lib/shell/command_args.h"

#include <limits>

namespace keldra {

using json = nlohmann::json;

// Reads typed arguments from a command's JSON. Each getter first calls find, which treats
// arguments that are not an object, a missing key and a JSON null all as "none". It then checks
// the JSON type and range, and reports a mismatch through invalid. invalid builds a message such
// as "invalid args `limit` for command `x`: expected a text". Optional getters return an empty
// optional for none; text and boolean treat none as an error.
const json* CommandArgs::find(const char* key) const {
  if (!args_.is_object()) return nullptr;
  const auto it = args_.find(key);
  return it == args_.end() || it->is_null() ? nullptr : &*it;
}

Error CommandArgs::invalid(const char* key, std::string_view why) const {
  return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
               "`: " + std::string(why)};
}

// A value like 5.0 is parsed as a float, not an integer, and is refused. Non-negative integers are
// stored unsigned, so 9223372036854775808 (2^63) is caught by the range check.
Result<std::optional<std::int64_t>> CommandArgs::optional_i64(const char* key) const {
  const json* v = find(key);
  if (!v) return std::optional<std::int64_t>();
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() &&
        v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return invalid(key, "the number is too large for a signed 64-bit integer");
    return std::optional<std::int64_t>(v->get<std::int64_t>());
  }
  return invalid(key, "expected a signed 64-bit integer");
}

Result<std::optional<std::uint32_t>> CommandArgs::optional_u32(const char* key) const {
  const json* v = find(key);
  if (!v) return std::optional<std::uint32_t>();
  // Negative integers are stored signed, so the branches split them apart. 4294967295 fits;
  // 4294967296 is unsigned but too large; -1 is signed; floats, texts and booleans get the last
  // message.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(v->get<std::uint64_t>()));
  if (v->is_number_integer() && !v->is_number_unsigned())
    return invalid(key, "expected an unsigned 32-bit integer, not a negative number");
  if (v->is_number_unsigned()) return invalid(key, "the number is too large for an unsigned 32-bit integer");
  return invalid(key, "expected an unsigned 32-bit integer");
}

Result<std::optional<std::string>> CommandArgs::optional_text(const char* key) const {
  const json* v = find(key);
  if (!v) return std::optional<std::string>();
  if (!v->is_string()) return invalid(key, "expected a text");
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::string> CommandArgs::text(const char* key) const {
  // A wrong type is reported before a missing value, since optional_text is checked first.
  auto v = optional_text(key);
  if (!v) return Error{v.error()};
  if (!*v) return invalid(key, "a required text is missing");
  return std::move(**v);
}

// A text "false" is refused here, not converted.
Result<bool> CommandArgs::boolean(const char* key) const {
  const json* v = find(key);
  if (!v) return invalid(key, "a required boolean is missing");
  if (!v->is_boolean()) return invalid(key, "expected a boolean");
  return v->get<bool>();
}

}  // namespace keldra
