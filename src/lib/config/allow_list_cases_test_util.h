#pragma once
// Addresses and whether the built-in fetch and opener allow-lists admit
// them: read by our own parser in the allow-list tests, and by libcurl's
// in the HTTP client's, so the two paths are held to one table.

namespace keldra::config {

struct AddressCase {
  const char* address;
  bool fetch;
  bool open;
};

inline constexpr AddressCase kAddressCases[] = {
    // the publisher's home page: opened, never fetched
    {"https://robertsspaceindustries.com/", false, true},
    {"https://robertsspaceindustries.com", false, true},
    {"https://robertsspaceindustries.com/en/store", false, true},
    // forum boards: the number must begin with 1
    {"https://robertsspaceindustries.com/spectrum/community/SC/forum/1", true, true},
    {"https://robertsspaceindustries.com/spectrum/community/SC/forum/190048", true, true},
    {"https://robertsspaceindustries.com/spectrum/community/SC/forum/190048/thread/patch-notes", true, true},
    {"https://robertsspaceindustries.com/spectrum/community/SC/forum/3", false, true},
    {"https://robertsspaceindustries.com/spectrum/community/SC/forum/", false, true},
    {"https://robertsspaceindustries.com/spectrum/community/sc/forum/1", false, true},
    // a query on an admitted path
    {"https://robertsspaceindustries.com/comm-link/transmission?page=2", true, true},
    {"https://robertsspaceindustries.com/en/community/orgs/listing?search=a%20b&page=3", true, true},
    {"https://robertsspaceindustries.com/en/citizens/someone", true, true},
    {"https://robertsspaceindustries.com/citizens/someone", false, true},
    {"https://robertsspaceindustries.com/alexandria/api/x", true, true},
    {"https://robertsspaceindustries.com/pledge/ships", false, true},
    // "http" and the "www." form of a bare host
    {"http://robertsspaceindustries.com/comm-link/x", false, false},
    {"https://www.robertsspaceindustries.com/comm-link/x", false, false},
    {"http://www.youtube.com/watch?v=x", false, false},
    // the trade-data API: fetched, never opened; its site: opened, never fetched
    {"https://api.uexcorp.space/2.0/commodities_prices_all", true, false},
    {"https://uexcorp.space/vehicles/info", false, true},
    {"https://assets.uexcorp.space/img/vehicles/1.jpg", true, false},
    {"https://sub.uexcorp.space/x", false, false},
    // help centre: only the en-us articles interface is fetched
    {"https://support.robertsspaceindustries.com/api/v2/help_center/en-us/articles.json?per_page=100", true, true},
    {"https://support.robertsspaceindustries.com/api/v2/help_center/de/articles.json", false, true},
    {"https://support.robertsspaceindustries.com/hc/en-us/articles/1", false, true},
    {"https://status.robertsspaceindustries.com/index.xml", true, true},
    // ship photos of the trade-data API sit on the publisher's media host
    {"https://media.robertsspaceindustries.com/x.jpg", true, true},
    {"https://api.star-citizen.wiki/api/v2/vehicles/x", true, false},
    {"https://api.star-citizen.wiki/vehicles/x", true, true},
    {"https://api.star-citizen.wiki/blueprints/x", true, true},
    {"https://star-citizen.wiki/Carrack", false, true},
    {"https://finder.cstone.space/search", true, false},
    {"https://media.starcitizen.tools/a/b.png", true, false},
    {"https://youtube.com/watch?v=x", false, true},
    {"https://www.youtube.com/watch?v=x", false, true},
    {"https://youtu.be/x", false, true},
    {"https://www.youtube-nocookie.com/embed/x", false, true},
    {"https://youtube-nocookie.com/embed/x", false, false},
    {"https://vimeo.com/1", false, true},
    {"https://player.vimeo.com/video/1", false, true},
    // dot segments are resolved before matching
    {"https://robertsspaceindustries.com/comm-link/../en/store", false, true},
    {"https://robertsspaceindustries.com/comm-link/%2e%2e/pledge/x", false, true},
    {"https://robertsspaceindustries.com/en/x/../citizens/y", true, true},
    {"https://support.robertsspaceindustries.com/api/v2/help_center/en-us/../de/x", false, true},
    // ports: the default is dropped, any other is another address
    {"https://robertsspaceindustries.com:443/comm-link/x", true, true},
    {"https://robertsspaceindustries.com:8443/comm-link/x", false, false},
    {"https://api.uexcorp.space:80/2.0/x", false, false},
    // case of scheme and host does not matter, of the path it does
    {"HTTPS://RobertsSpaceIndustries.com/comm-link/x", true, true},
    {"https://robertsspaceindustries.com/Comm-Link/x", false, true},
    // unparsable, relative, non-https, look-alike hosts
    {"", false, false},
    {"not an address", false, false},
    {"/comm-link/x", false, false},
    {"//robertsspaceindustries.com/comm-link/x", false, false},
    {"robertsspaceindustries.com/comm-link/x", false, false},
    {"ftp://robertsspaceindustries.com/comm-link/x", false, false},
    {"wss://robertsspaceindustries.com/comm-link/x", false, false},
    {"mailto:someone@robertsspaceindustries.com", false, false},
    {"tel:+1555", false, false},
    {"javascript:alert(1)//robertsspaceindustries.com/", false, false},
    {"https://robertsspaceindustries.com@evil.example/comm-link/x", false, false},
    {"https://evil.example@robertsspaceindustries.com/comm-link/x", false, false},
    {"https://robertsspaceindustries.com.evil.example/comm-link/x", false, false},
    {"https://robertsspaceindustries.com./comm-link/x", false, false},
    {"https://robertsspaceindustries.com\\@evil.example/comm-link/x", false, false},
    {"https://[::1]/comm-link/x", false, false},

    // escapes past a path mask: encoded slashes and backslashes, encoded
    // dots, ";params" dots, in either letter case
    {"https://robertsspaceindustries.com/comm-link/..%2fapi/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/..%2Fapi/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/%2e%2e%2fapi/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/%2E%2E%2Fapi/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/..%5capi/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/..%5Capi/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/..;/api/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/.%2e;x/api/account", false, false},
    {"https://robertsspaceindustries.com/comm-link/.;/api", false, false},
    {"https://robertsspaceindustries.com/spectrum/community/SC/forum/1%2f..%2f..%2f..%2f..%2fapi", false, false},
    {"https://robertsspaceindustries.com/spectrum/community/SC/forum/1%2F..%2F..%2F..%2F..%2Fapi", false, false},
    {"https://robertsspaceindustries.com/comm-link/a%2fb", false, false},
    // a ";" that is no dot segment is an ordinary path character
    {"https://robertsspaceindustries.com/comm-link/a;b/c", true, true},
};

}  // namespace keldra::config
