#pragma once
// Taking the page's named arguments out of a command's JSON object. A missing
// key and null both mean none; a value of another JSON type is refused with a
// text naming the key and the command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace keldra {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const nlohmann::json& args)
      : command_(command), args_(args) {}

  Result<std::optional<std::int64_t>> optional_i64(const char* key) const;
  Result<std::optional<std::uint32_t>> optional_u32(const char* key) const;
  Result<std::optional<std::string>> optional_text(const char* key) const;
  Result<std::string> text(const char* key) const;
  Result<bool> boolean(const char* key) const;

 private:
  const nlohmann::json* find(const char* key) const;
  Error invalid(const char* key, std::string_view why) const;

  std::string_view command_;
  const nlohmann::json& args_;
};

}  // namespace keldra
