/*
 * Asks fontconfig, one family at a time, the question the web engine asks. It builds a scalable,
 * normal-weight, upright, 16-pixel pattern, runs the configuration's substitutions and matches it,
 * then accepts the family when the match is the configured first family, one of its strongly bound
 * aliases, or a generic name. Strong aliases are found by stripping the substituted family list
 * from the front and probing each head with first_binding, a two-candidate match that shows
 * whether fontconfig bound it strongly or weakly. usable_font_families also tries a fixed
 * alternate name for a refused family, and css_font_family_list quotes the kept names for a
 * stylesheet. Each fontconfig object is owned by an Fc pointer or by the font set it was added to.
 */
#include "lib/platform/font_families.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "lib/config/font_family_name.h"

namespace keldra::platform {
namespace {

// One deleter for all four fontconfig object kinds, picked by overload, so Fc<T> frees each with
// its own destroy call.
struct FcFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
  void operator()(FcLangSet* l) const { FcLangSetDestroy(l); }
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
template <typename T>
using Fc = std::unique_ptr<T, FcFree>;

const FcChar8* fc(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

bool same_name(std::string_view a, std::string_view b) {
  // Bytes reach tolower as unsigned char, so bytes above 127 stay in its valid range.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return same_name(name, n); });
}

// The names the engine maps to its own settings, never asking for them.
bool css_generic(std::string_view name) {
  return one_of(name, {"serif", "sans-serif", "monospace", "cursive", "fantasy"});
}

// The names the engine takes whatever the font system gives for.
bool engine_generic(std::string_view name) {
  // Unlike the CSS keyword list, this also holds fontconfig's own "sans".
  return one_of(name, {"sans", "sans-serif", "serif", "monospace", "fantasy", "cursive"});
}

// The engine's second try for a family it refused.
const char* alternate_name(std::string_view name) {
  // Only one step is taken: usable_font_families tries the partner once, never the partner's
  // partner. Times and Times Roman both go to Times New Roman, which goes back to Times.
  if (same_name(name, "Arial")) return "Helvetica";
  if (same_name(name, "Helvetica")) return "Arial";
  if (same_name(name, "Courier")) return "Courier New";
  if (same_name(name, "Courier New")) return "Courier";
  if (same_name(name, "Times") || same_name(name, "Times Roman")) return "Times New Roman";
  if (same_name(name, "Times New Roman")) return "Times";
  return nullptr;
}

// Gives an empty string when there is no family at that index, so a missing family compares equal
// only to another empty name.
std::string family_at(const FcPattern* pattern, int index) {
  FcChar8* name = nullptr;
  if (FcPatternGetString(const_cast<FcPattern*>(pattern), FC_FAMILY, index, &name) != FcResultMatch || !name)
    return {};
  return reinterpret_cast<const char*>(name);
}

enum class Binding { kNone, kStrong, kWeak };

// How the first family of a families-only pattern is bound. Fontconfig keeps
// the binding to itself; it shows only in matching, where a strong family
// outranks the language and a weak one ranks below it.
Binding first_binding(const FcPattern* families) {
  FcValue value;
  // An empty family list has no first binding, which is what ends the loop in strong_aliases.
  if (FcPatternGet(const_cast<FcPattern*>(families), FC_FAMILY, 0, &value) != FcResultMatch) return Binding::kNone;
  Fc<FcPattern> probe(FcPatternDuplicate(const_cast<FcPattern*>(families)));
  // Removing index 1 until that fails leaves the probe holding only its first family, so the match
  // below weighs that family alone.
  while (FcPatternRemove(probe.get(), FC_FAMILY, 1)) {
  }
  Fc<FcLangSet> other_lang(FcLangSetCreate());
  FcLangSetAdd(other_lang.get(), fc("nomatchlang"));
  Fc<FcLangSet> probe_lang(FcLangSetCreate());
  FcLangSetAdd(probe_lang.get(), fc("matchlang"));

  // Two candidates: one has the probe's family and a language nobody asks for, the other a made-up
  // family and the probe's language. The winner shows whether family or language ranks higher for
  // this family's binding.
  FcPattern* same_family = FcPatternDuplicate(probe.get());
  FcPatternAddLangSet(same_family, FC_LANG, other_lang.get());
  FcPattern* same_lang = FcPatternCreate();
  FcPatternAddString(same_lang, FC_FAMILY, fc("nomatchstring"));
  FcPatternAddLangSet(same_lang, FC_LANG, probe_lang.get());
  Fc<FcFontSet> candidates(FcFontSetCreate());
  FcFontSetAdd(candidates.get(), same_family);  // the set owns both
  FcFontSetAdd(candidates.get(), same_lang);

  // The probe asks for the language that only the second candidate has, so a weak family loses to
  // it and a strong one wins.
  FcPatternAddLangSet(probe.get(), FC_LANG, probe_lang.get());
  FcFontSet* sets[] = {candidates.get()};
  FcResult result;
  Fc<FcPattern> best(FcFontSetMatch(nullptr, sets, 1, probe.get(), &result));
  FcLangSet* best_lang = nullptr;
  // With no usable answer the family counts as weak, so it is never taken for an alias.
  if (!best || FcPatternGetLangSet(best.get(), FC_LANG, 0, &best_lang) != FcResultMatch) return Binding::kWeak;
  // If the language candidate won, the family ranked below the language, so it is weak.
  return FcLangSetHasLang(best_lang, fc("matchlang")) == FcLangEqual ? Binding::kWeak : Binding::kStrong;
}

// The families the configuration treats as the same font as `family`: all
// up to its last strongly bound one.
std::vector<std::string> strong_aliases(const std::string& family) {
  Fc<FcPattern> pattern(FcPatternCreate());
  if (!FcPatternAddString(pattern.get(), FC_FAMILY, fc(family.c_str()))) return {};
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  Fc<FcObjectSet> families_only(FcObjectSetBuild(FC_FAMILY, nullptr));
  // Filtered down to families, so the probes carry no size, weight or other field that could sway
  // the match.
  Fc<FcPattern> remaining(FcPatternFilter(pattern.get(), families_only.get()));
  int last_strong = -1;
  // Each pass drops the head of `remaining`, so position id of `pattern` is the head being probed.
  // For A strong, B weak, C strong, D weak, last_strong ends at 2 and A, B and C come back.
  for (int id = 0;; ++id) {
    const Binding binding = first_binding(remaining.get());
    if (binding == Binding::kNone) break;
    if (binding == Binding::kStrong) last_strong = id;
    // A failed removal while a head still exists would loop forever, so no aliases are returned
    // instead.
    if (!FcPatternRemove(remaining.get(), FC_FAMILY, 0)) return {};
  }
  std::vector<std::string> aliases;
  // Names are read from the substituted pattern, whose family order is what `remaining` started
  // with.
  for (int i = 0; i <= last_strong; ++i) aliases.push_back(family_at(pattern.get(), i));
  return aliases;
}

// Whether the engine would use `family` for the page's body text: the font
// system's match is the family itself, a strong alias of it, or the family is
// generic.
bool engine_uses(const std::string& family) {
  Fc<FcPattern> pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // A family that cannot be added is kept, so a fontconfig fault never removes a name from the
  // list.
  if (!FcPatternAddString(pattern.get(), FC_FAMILY, fc(family.c_str()))) return true;
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_NORMAL);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, 16);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  // Read after substitution, so this is the configuration's first family, which may differ from
  // `family`; aliases are then looked up from it.
  const std::string configured = family_at(pattern.get(), 0);
  FcResult result;
  Fc<FcPattern> match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return false;
  const std::string matched = family_at(match.get(), 0);
  // engine_generic names are accepted whatever the match is.
  if (same_name(configured, matched) || engine_generic(family)) return true;
  const std::vector<std::string> aliases = strong_aliases(configured);
  return std::any_of(aliases.begin(), aliases.end(), [&](const std::string& a) { return same_name(a, matched); });
}

}  // namespace

std::vector<std::string> usable_font_families(const std::vector<std::string>& families) {
  // If fontconfig cannot start, the list is returned as given.
  if (!FcInit()) return families;
  std::vector<std::string> usable;
  for (const std::string& family : families) {
    // The alternate is only a second try; the original name is the one that goes into the result.
    const char* alternate = alternate_name(family);
    if (css_generic(family) || engine_uses(family) || (alternate && engine_uses(alternate)))
      usable.push_back(family);
  }
  // When nothing passes, the whole list is returned, so the engine's own fallback decides rather
  // than getting an empty list.
  return usable.empty() ? families : usable;
}

std::string css_font_family_list(const std::vector<std::string>& families) {
  std::string list;
  for (const std::string& family : families) {
    // Names that fail the character check are dropped before quoting, so none can close the quote
    // or the declaration.
    if (!config::plain_font_family(family)) continue;
    // Keywords and vendor names stay bare, because quoting them would turn them into family names
    // to look up.
    const bool keyword = css_generic(family) || family.starts_with("-webkit-") ||
                         one_of(family, {"system-ui", "ui-serif", "ui-sans-serif", "ui-monospace", "ui-rounded",
                                         "emoji", "math", "fangsong", "-apple-system"});
    // A separator goes only between entries, so an empty or fully filtered input gives an empty
    // string.
    if (!list.empty()) list += ", ";
    list += keyword ? family : "\"" + family + "\"";
  }
  return list;
}

}  // namespace keldra::platform
