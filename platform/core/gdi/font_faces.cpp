// Finding the default font's face through fontconfig. The whole configuration (some forty
// files of aliases and rules, and the caches of every font folder) costs more than the rest
// of the program's start-up together, and nothing in it may change the system face anyway,
// so the face is first looked for in a configuration that only names the font folders.
#include "font_faces.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

#include "system_face.h"

namespace platform {

namespace {

// The standard font folders (the system's, the local administrator's and the user's) and
// the caches fontconfig keeps of them, as the distribution's own configuration names them.
// No aliases, no rules: the face is asked for by its family name.
constexpr char kFolders[] = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
</fontconfig>
)";

bool environmentNamesConfiguration() {
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

bool faceOf(FcPattern* font, FaceFile& face) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return false;
    face.path = reinterpret_cast<const char*>(path);
    int index = 0;
    face.index = FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    return true;
}

// The upright, regular, normal-width member of the system family. The condensed and light
// members carry the family name too, so those properties are asked for as well.
bool listSystemFace(FcConfig* config, FaceFile& face) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    if (pattern == nullptr || objects == nullptr) {
        if (pattern != nullptr) FcPatternDestroy(pattern);
        if (objects != nullptr) FcObjectSetDestroy(objects);
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(SystemFace::family));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    bool found = false;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && !found; ++i)
        found = faceOf(fonts->fonts[i], face);
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    return found;
}

// The face the configuration's rules choose for sans-serif, the user's own choice included.
bool matchSansFace(FcConfig* config, FaceFile& face) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern == nullptr) return false;
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = match != nullptr && faceOf(match, face);
    if (match != nullptr) FcPatternDestroy(match);
    return found;
}

// The small configuration: the system face or nothing. A private configuration, destroyed
// once the file is known, leaves fontconfig's process-wide state alone and holds nothing.
bool findInFontFolders(FaceFile& face) {
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) return false;
    bool found = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFolders),
                                                FcFalse) &&
                 FcConfigBuildFonts(config) && listSystemFace(config, face);
    FcConfigDestroy(config);
    return found;
}

bool findInWholeConfiguration(FaceFile& face, std::string& error) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        error = "fontconfig could not load its configuration to find a font";
        return false;
    }
    bool found = listSystemFace(config, face);
    if (!found) {
        face.fallback = true;
        found = matchSansFace(config, face);
    }
    FcConfigDestroy(config);
    if (!found)
        error = std::string("fontconfig found neither ") + SystemFace::family +
                " nor any other scalable sans-serif font (install fonts-dejavu-core)";
    return found;
}

}  // namespace

bool findFontFace(FaceFile& face, std::string& error) {
    face = FaceFile{};
    if (!environmentNamesConfiguration() && findInFontFolders(face)) return true;
    return findInWholeConfiguration(face, error);
}

}  // namespace platform
