/*
 * Table-driven checks of the log patterns and the text helpers built on them. Each test walks an
 * array of cases through the public calls, and failures print the input line. Pair tests compare
 * the hand-located search in for_each_detail_pair against a plain left-to-right search. The last
 * test feeds megabyte subjects to every pattern; a search over kMatchLimit counts as no match, so
 * a test there only fails by hanging or by its size bound.
 */
#include "gameplay/capture/patterns.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "gameplay/capture/identity_redaction.h"

namespace keldra {
namespace {

// Group 1 of the leftmost match from byte 0. A match whose group 1 took no part gives "", not
// nullopt, since Span::in returns an empty view.
std::optional<std::string> group1(const Pattern& p, std::string_view text) {
  auto m = p.find(text);
  if (!m) return std::nullopt;
  return std::string(m->groups[0].in(text));
}

TEST(Patterns, StartAnchoredPatterns) {
  struct Case {
    std::string line;
    std::optional<std::string> timestamp, severity, name;
  };
  // All three patterns start with ^<[^>]+>, so a leading space, "<>" or an unclosed "<" fail all
  // three. In "<t> [A] [B] <Name>" the optional group takes "[A]", then needs "<" but sees "[".
  // The name needs a letter plus at least one more character, so "<A>" fails.
  const Case cases[] = {
      {"<2025-07-11T19:35:21.950Z> [Notice] <Startup Settings> x", "2025-07-11T19:35:21.950Z",
       "Notice", std::nullopt},  // a name with a space is no name
      {"<t> [Notice] <CLocalPlayer::OnQuantumTravelStart> x", "t", "Notice",
       "CLocalPlayer::OnQuantumTravelStart"},
      {"<t><Ship.Name-2> x", "t", std::nullopt, "Ship.Name-2"},
      {"<t>  [ Error ]  <AB>", "t", " Error ", "AB"},
      {"<t> [A] [B] <Name>", "t", "A", std::nullopt},  // only one bracketed part
      {" <t> [A] <Name>", std::nullopt, std::nullopt, std::nullopt},
      {"<t> <A>", "t", std::nullopt, std::nullopt},  // names have two characters at least
      {"<t> <1abc>", "t", std::nullopt, std::nullopt},
      {"<> <Name>", std::nullopt, std::nullopt, std::nullopt},
      {"<unclosed", std::nullopt, std::nullopt, std::nullopt},
  };
  // Optional equality keeps nullopt apart from "", so a missing group and an empty one are
  // different failures.
  for (const Case& c : cases) {
    EXPECT_EQ(parse_timestamp(c.line), c.timestamp) << c.line;
    EXPECT_EQ(group1(severity_regex(), c.line), c.severity) << c.line;
    EXPECT_EQ(group1(event_name_regex(), c.line), c.name) << c.line;
  }
}

TEST(Patterns, DetailPairsLeftToRight) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string text;
    Pairs pairs;
  };
  // "9key[v]" walks back over the word characters to "9", then forward to the first letter, so the
  // key is "key". A value may hold "[", so outer's value runs to the first "]" as "a[b". With no
  // letter before "[", as in "[x]", start equals open and the bracket is skipped.
  const Case cases[] = {
      {"a[1] b_2[] c[x y]", {{"a", "1"}, {"b_2", ""}, {"c", "x y"}}},
      {"open[ never closed", {}},
      {"9key[v] _k[w]", {{"key", "v"}, {"k", "w"}}},  // a key starts with a letter
      {"outer[a[b] c[d]", {{"outer", "a[b"}, {"c", "d"}}},
      {"[x] [y]", {}},
      {"k[v]]]", {{"k", "v"}}},
      {"long" + std::string(100, 'x') + "[v]", {{"long" + std::string(100, 'x'), "v"}}},
      {"k[\xC3\xA9]", {{"k", "\xC3\xA9"}}},
  };
  for (const Case& c : cases) {
    Pairs got;
    // Key and value are views into c.text, copied into strings here before the case ends.
    for_each_detail_pair(c.text, [&](std::string_view k, std::string_view v, const Match&) {
      got.emplace_back(k, v);
    });
    EXPECT_EQ(got, c.pairs) << c.text;
  }
}

// The hand-located candidates must find exactly what a plain search finds.
TEST(Patterns, DetailPairsAgreeWithPlainSearch) {
  // Trailing unclosed "[", doubled brackets and keys of only "_" or digits sit where the
  // hand-located start could differ from the regex's own leftmost start.
  const std::string texts[] = {
      "a[1] b_2[] c[x y]", "x9_[y] 9_[z] ab[cd[ef]gh]ij[", "[[a]]b[c]d[", "_[x]a_b[y]",
      "k1[v1]k2[v2]", "Team_Foo][bar] baz[qux]", "a b c", "a[]b[]", "e[]]f[[]]",
  };
  for (const std::string& text : texts) {
    std::vector<std::pair<std::size_t, std::size_t>> plain, located;
    // Resuming at each match's end gives the same non-overlapping rule for_each_detail_pair uses,
    // so begin/end pairs must agree exactly.
    for (auto m = detail_pair_regex().find(text); m; m = detail_pair_regex().find(text, m->whole.end))
      plain.emplace_back(m->whole.begin, m->whole.end);
    for_each_detail_pair(text, [&](std::string_view, std::string_view, const Match& m) {
      located.emplace_back(m.whole.begin, m.whole.end);
    });
    EXPECT_EQ(located, plain) << text;
  }
}

TEST(Patterns, Redact) {
  struct Case {
    const Pattern& pattern;
    std::string in, out;
  };
  // In "auth token: " nothing follows ": ", so the pattern backtracks to group 1 "auth " and takes
  // "token:" as the value. "Authorization" fails because after "auth" only [_ -], "token" or [=: ]
  // may follow.
  const Case cases[] = {
      {identity_regex(), "playerName[Bob] x", "playerName[redacted] x"},
      {identity_regex(), "PLAYERID[42]", "PLAYERID[redacted]"},
      {identity_regex(), "localplayer[Me] accountId[] sessionid[s]",
       "localplayer[redacted] accountId[redacted] sessionid[redacted]"},
      {identity_regex(), "player [x]", "player [x]"},
      {identity_regex(), "nothing here", "nothing here"},
      {auth_token_regex(), "auth token: abc def", "auth token: [redacted] def"},
      {auth_token_regex(), "Authentication_Token=xyz,next", "Authentication_Token=[redacted],next"},
      {auth_token_regex(), "auth=a;b auth:c", "auth=[redacted];b auth:[redacted]"},
      {auth_token_regex(), "ends with auth_token=", "ends with auth_token="},
      {auth_token_regex(), "ends with authtoken: ", "ends with authtoken: "},
      // the separator may be a space, so a following word counts as the value
      {auth_token_regex(), "auth token: ", "auth [redacted] "},
      {auth_token_regex(), "Authorization: Bearer x", "Authorization: Bearer x"},
  };
  // When nothing matches, copied stays 0 and redact returns the text as it was.
  for (const Case& c : cases) EXPECT_EQ(redact(c.pattern, c.in), c.out) << c.in;
}

// Each character on its own between the parts of a line: only White_Space
// separates them, and only White_Space ends an auth token.
TEST(Patterns, WhiteSpaceIsUnicodeWhiteSpace) {
  // Each character stands where a \s of the pattern is, so it must match exactly when it is
  // White_Space.
  const std::pair<std::string, bool> chars[] = {
      {"\xE1\xA0\x8E", false},  // U+180E, once a space separator
      {"\xC2\xA0", true},       // no-break space
      {"\xE3\x80\x80", true},   // ideographic space
      {"\xE2\x80\x8B", false},  // zero-width space
      {"\x1F", false},
  };
  for (const auto& [c, white] : chars) {
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_EQ(group1(event_name_regex(), "<t>" + c + "<Ab> x"), white ? std::optional<std::string>("Ab") : std::nullopt);
    EXPECT_EQ(group1(severity_regex(), "<t>" + c + "[Notice]"), white ? std::optional<std::string>("Notice") : std::nullopt);
    EXPECT_EQ(group1(award_regex(), "Awarded" + c + "5 aUEC"), white ? std::optional<std::string>("5") : std::nullopt);
    // A White_Space character cannot start the value [^\s,;]+, so nothing matches. Any other
    // character becomes the value's first character along with "secret".
    EXPECT_EQ(redact(auth_token_regex(), "auth:" + c + "secret"),
              white ? "auth:" + c + "secret" : "auth:[redacted]");
  }
}

TEST(Patterns, AwardNotificationBuild) {
  // (?i) lets "AWARDED" and "auec" match. The amount keeps its commas and dots as written.
  EXPECT_EQ(group1(award_regex(), "You were AWARDED 1,000 auec today"), "1,000");
  EXPECT_EQ(group1(award_regex(), "Awarded  12,500.5\taUEC"), "12,500.5");
  EXPECT_EQ(group1(award_regex(), "Awarded 1000 credits"), std::nullopt);

  EXPECT_EQ(notification_text(R"(x Added notification "  Contract Accepted: Hauling  " [5])"),
            "Contract Accepted: Hauling");
  EXPECT_EQ(notification_text(R"(Added notification "runs to the end)"), "runs to the end");
  // Only spaces trim to "". An empty quote fails, because [^"]+ needs one character.
  EXPECT_EQ(notification_text(R"(Added notification "   ")"), "");
  EXPECT_EQ(notification_text(R"(added notification "lower case")"), std::nullopt);
  EXPECT_EQ(notification_text(R"(Added notification "")"), std::nullopt);
  const std::string long_text(200, 'n');
  // 200 characters come back as 177 plus "...", 180 in all.
  EXPECT_EQ(notification_text("Added notification \"" + long_text + "\""),
            std::string(177, 'n') + "...");

  EXPECT_EQ(build_for("/games/LIVE/logbackups/Game Build(123456) 01 Jan 25 (10 00 00).log"),
            "123456");
  EXPECT_EQ(build_for("Game.log"), std::nullopt);
  // A trailing slash leaves an empty file name, which returns nullopt before any search.
  EXPECT_EQ(build_for("/games/LIVE/"), std::nullopt);
  EXPECT_EQ(build_for("/Build(1)/Game.log"), std::nullopt);  // only the file name counts
  EXPECT_EQ(build_for("Game build(1).log"), std::nullopt);
  // The decoded invalid byte is no digit, so the first "Build(" fails and find moves on to
  // "Build(7)".
  EXPECT_EQ(build_for("Game Build(\xFF) Build(7).log"), "7");  // not UTF-8, still read
}

TEST(Patterns, Humanize) {
  // "SHUDEvent_OnNotification" becomes "SHUDEvent OnNotification" once "_" turns to a space. Only
  // "nN" is a lower-to-upper step, giving "SHUDEvent On Notification". "A::B::" leaves an empty
  // tail after the last "::".
  const std::pair<std::string, std::string> cases[] = {
      {"CLocalPlayer::OnQuantumTravelStart", "On Quantum Travel Start"},
      {"OnNotification", "On Notification"},
      {"SHUDEvent_OnNotification", "SHUDEvent On Notification"},
      {"Vehicle_Destruction", "Vehicle Destruction"},
      {"SHUDEvent", "SHUDEvent"},
      {"A::B::", ""},
      {"NO_LOWER_CASE", "NO LOWER CASE"},
      {"_x_", "x"},
      {"\xC3\xA9\xC3\x89t\xC3\xA9", "\xC3\xA9 \xC3\x89t\xC3\xA9"},  // éÉté: Unicode letters
      {"Diagnostic", "Diagnostic"},
  };
  for (const auto& [name, words] : cases) EXPECT_EQ(humanize(name), words) << name;
}

// Long and hostile subjects must stay linear: none of these may stall.
TEST(Patterns, HostileSubjectsFinish) {
  // 1 << 20 is 1,048,576 bytes, so a quadratic rescan would take on the order of 10^12 steps.
  const std::size_t n = 1 << 20;
  const std::string subjects[] = {
      std::string(n, 'a') + " b[]",
      std::string(n, '['),
      std::string(n, ']'),
      [&] { std::string s; while (s.size() < n) s += "player["; return s + "]"; }(),
      [&] { std::string s; while (s.size() < n) s += "player["; return s; }(),
      [&] { std::string s; while (s.size() < n) s += "a[a"; return s + "]"; }(),
      [&] { std::string s; while (s.size() < n) s += "auth::::"; return s; }(),
      [&] { std::string s; while (s.size() < n) s += "player=\" nickname:' player [ "; return s; }(),
      [&] { std::string s; while (s.size() < n) s += "name a - "; return s + "geid 1"; }(),
      [&] { std::string s; while (s.size() < n) s += " - name a"; return s; }(),
      [&] { std::string s; while (s.size() < n) s += "'a' [1234567] 'b"; return s; }(),
      "'" + std::string(n, 'a') + "' [1234567]",
      [&] { std::string s; while (s.size() < n) s += "[redacted] [1234567] "; return s; }(),
      [&] { std::string s; while (s.size() < n) s += "Local: account:integer:Inventory[1234567"; return s; }(),
      "Inventory" + std::string(n, '_') + "[1234567]",
      [&] { std::string s; while (s.size() < n) s += "Inventory[1234567:Location"; return s; }(),
      "Inventory[" + std::string(n, '7') + ":Location:",
      "'" + std::string(n, '_') + "' [1234567]",
      "player " + std::string(n, '7'),
      "geid:" + std::string(n, ' '),
      "<" + std::string(n, ' '),
  };
  for (const std::string& s : subjects) {
    std::size_t pairs = 0;
    for_each_detail_pair(s, [&](auto, auto, auto&) { ++pairs; });
    // Redaction must not grow a hostile subject by more than 16 bytes, so repeated near-matches
    // cannot each add a "[redacted]".
    EXPECT_LE(redact(identity_regex(), s).size(), s.size() + 16);
    (void)redact(auth_token_regex(), s);
    (void)redact_identity_forms(s);
    (void)event_name_regex().find(s);
  }
}

}  // namespace
}  // namespace keldra
