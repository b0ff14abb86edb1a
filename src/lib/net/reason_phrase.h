#pragma once
// Standard HTTP reason phrases. HTTP/2 and HTTP/3 carry none on the wire, so
// every response's status text comes from this one table.

#include <string_view>

namespace keldra::net {

// The registered reason phrase of `status` ("Not Found" for 404), or "" for a
// code with none.
std::string_view reason_phrase(long status);

}  // namespace keldra::net
