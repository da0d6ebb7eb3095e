/*
 * Finds font faces through fontconfig and caches them for the process. Impl holds the
 * configuration and a cache of loaded faces keyed by file and index, so each face is loaded once
 * and shared. It also keeps a fallback chain per family and boldness, each with its own
 * per-character memo. systemFace matches a fixed family. namedFace lists every font and compares
 * names without regard to ASCII case, full and PostScript names before families. fallbackFace
 * walks a face's sorted chain for the first other face that maps a character.
 */
#include "platform/ui/text/FontRegistry.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorbel::ui {

namespace {

constexpr const char* systemFamily = "DejaVu Sans";

// Bytes go through unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string stringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

// The lookup's result is ignored; `value` starts as the fallback.
int intOf(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

struct Candidate {
    std::string file;
    int index = 0;
    std::string family;
    std::vector<std::string> families; // every family name the font answers to
    std::string fullName;
    std::string postscriptName;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
};

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// Every font in order of closeness to one family and weight, and the face chosen for each character asked.
struct FallbackChain {
    // The set comes from FcFontSort and is released through FontSetDeleter.
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted;
    // This also holds null results, so a character no font covers is searched for only once.
    std::unordered_map<char32_t, std::shared_ptr<FontFace>> byCodepoint;
};

} // namespace

struct FontRegistry::Impl {
    FcConfig* config = nullptr;
    std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> faces;
    std::map<std::pair<std::string, bool>, FallbackChain> fallbacks; // by family and boldness

    ~Impl() {
        fallbacks.clear(); // their font sets hold patterns of the configuration
        if (config)
            FcConfigDestroy(config);
    }

    std::shared_ptr<FontFace> faceFor(const Candidate& c) {
        auto key = std::make_pair(c.file, c.index);
        auto found = faces.find(key);
        if (found != faces.end())
            return found->second;
        // The font name falls back to the family when there is no full name. A failed load is not
        // cached, so it is tried again on the next request.
        auto face = FontFace::load(c.file, c.index, c.family, c.fullName.empty() ? c.family : c.fullName,
                                   c.weight >= FC_WEIGHT_BOLD);
        if (face)
            faces.emplace(key, face);
        return face;
    }

    static Candidate candidateOf(FcPattern* p) {
        Candidate c;
        c.file = stringOf(p, FC_FILE);
        c.index = intOf(p, FC_INDEX, 0);
        c.family = stringOf(p, FC_FAMILY);
        c.fullName = stringOf(p, FC_FULLNAME);
        c.postscriptName = stringOf(p, FC_POSTSCRIPT_NAME);
        // A font can list several family names, at indices 0, 1 and up, until the lookup stops
        // matching.
        for (int f = 0;; ++f) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(p, FC_FAMILY, f, &family) != FcResultMatch || !family)
                break;
            c.families.emplace_back(reinterpret_cast<const char*>(family));
        }
        c.weight = intOf(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
        c.slant = intOf(p, FC_SLANT, FC_SLANT_ROMAN);
        c.width = intOf(p, FC_WIDTH, FC_WIDTH_NORMAL);
        return c;
    }

    // A pattern for family at a weight, upright, with fontconfig's substitutions applied; the caller destroys
    // it.
    FcPattern* patternFor(const std::string& family, bool bold) {
        // Only scalable fonts are asked for, which suits FontFace::load's rejection of bitmap
        // faces. The configuration's substitutions run before the defaults.
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        return pattern;
    }

    std::optional<Candidate> match(const std::string& family, bool bold) {
        FcPattern* pattern = patternFor(family, bold);
        FcResult result = FcResultNoMatch;
        FcPattern* matched = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!matched)
            return std::nullopt;
        Candidate c = candidateOf(matched);
        FcPatternDestroy(matched);
        // A match without a file path cannot be loaded, so it counts as no match.
        if (c.file.empty())
            return std::nullopt;
        return c;
    }

    FallbackChain& chainFor(const FontFace& primary) {
        // The key is the family name and boldness, not the face, so faces that share both share
        // one chain.
        auto key = std::make_pair(primary.familyName(), primary.isBold());
        auto found = fallbacks.find(key);
        if (found != fallbacks.end())
            return found->second;
        FallbackChain chain;
        FcPattern* pattern = patternFor(primary.familyName(), primary.isBold());
        FcResult result = FcResultNoMatch;
        // Trimmed: fonts that add no character to those before them are left out.
        chain.sorted.reset(FcFontSort(config, pattern, FcTrue, nullptr, &result));
        FcPatternDestroy(pattern);
        // References into a std::map stay valid as later chains are inserted, so callers may hold
        // this one.
        return fallbacks.emplace(key, std::move(chain)).first->second;
    }

    // Font files fontconfig lists (Type 1 among them) need not be usable by the shaper, so the face itself
    // must map the character.
    std::shared_ptr<FontFace> firstCovering(const FcFontSet* sorted, const FontFace& primary,
                                            char32_t codepoint) {
        // A failed sort leaves `sorted` null, and the loop then finds nothing.
        for (int i = 0; sorted && i < sorted->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
                !FcCharSetHasChar(charset, codepoint))
                continue;
            auto face = faceFor(candidateOf(sorted->fonts[i]));
            // Faces are cached by file and index, so the primary face's own entry comes back as
            // the same object and is skipped by address.
            if (face && face.get() != &primary && face->hasGlyph(codepoint))
                return face;
        }
        return nullptr;
    }

    std::vector<Candidate> all() {
        std::vector<Candidate> result;
        FcPattern* pattern = FcPatternCreate();
        // The object set limits each listed pattern to what candidateOf reads. Every call lists
        // all fonts again; nothing is cached.
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME,
                                                FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
        FcFontSet* set = FcFontList(config, pattern, objects);
        if (set) {
            for (int i = 0; i < set->nfont; ++i)
                result.push_back(candidateOf(set->fonts[i]));
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return result;
    }
};

FontRegistry::FontRegistry() : impl_(std::make_shared<Impl>()) {
    impl_->config = FcInitLoadConfigAndFonts();
}

FontRegistry& FontRegistry::shared() {
    static FontRegistry registry;
    return registry;
}

std::shared_ptr<FontFace> FontRegistry::systemFace(bool bold) {
    // Returns nullptr when fontconfig finds no file or the file fails to load.
    if (auto c = impl_->match(systemFamily, bold))
        if (auto face = impl_->faceFor(*c))
            return face;
    return nullptr;
}

std::shared_ptr<FontFace> FontRegistry::fallbackFace(const FontFace& primary, char32_t codepoint) {
    FallbackChain& chain = impl_->chainFor(primary);
    auto found = chain.byCodepoint.find(codepoint);
    if (found != chain.byCodepoint.end())
        return found->second;
    auto face = impl_->firstCovering(chain.sorted.get(), primary, codepoint);
    // The face is cached even when it is null.
    chain.byCodepoint.emplace(codepoint, face);
    return face;
}

std::shared_ptr<FontFace> FontRegistry::namedFace(const std::string& name) {
    const std::string wanted = lowered(name);
    // An empty name matches nothing, even though some fonts may have an empty full name.
    if (wanted.empty())
        return nullptr;
    std::vector<Candidate> candidates = impl_->all();
    // Full name or PostScript name first: they name one style exactly.
    for (const Candidate& c : candidates)
        if (lowered(c.fullName) == wanted || lowered(c.postscriptName) == wanted)
            return impl_->faceFor(c);
    // A family name: its regular upright style, or the closest one.
    const Candidate* best = nullptr;
    // Slant and width weigh ten times more than weight. With fontconfig's scales, a bold upright
    // face scores 200 − 80 = 120, while a regular italic scores 100 × 10 = 1000, so the bold
    // upright wins.
    auto distance = [](const Candidate& c) {
        return std::abs(c.weight - FC_WEIGHT_REGULAR) + std::abs(c.slant - FC_SLANT_ROMAN) * 10 +
               std::abs(c.width - FC_WIDTH_NORMAL) * 10;
    };
    for (const Candidate& c : candidates)
        for (const std::string& family : c.families)
            if (lowered(family) == wanted && (!best || distance(c) < distance(*best)))
                best = &c;
    if (!best)
        return nullptr;
    Candidate chosen = *best;
    // The face takes the family spelling that matched the request. When several do, the last one
    // wins.
    for (const std::string& family : chosen.families)
        if (lowered(family) == wanted)
            chosen.family = family;
    return impl_->faceFor(chosen);
}

} // namespace quorbel::ui
