#include "backends/unix/key_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace platform::unix_shared {

namespace {

// The system's fonts and caches without the bitmap ones (as distributions configure it), the
// faces the designs name (with the usual metric clones), and the usual hinting.
constexpr const char* kKeyFontConfig = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <selectfont>
    <rejectfont><pattern><patelt name="scalable"><bool>false</bool></patelt></pattern></rejectfont>
  </selectfont>
  <alias>
    <family>Times New Roman</family>
    <prefer><family>Liberation Serif</family><family>Tinos</family><family>Nimbus Roman</family>
      <family>DejaVu Serif</family></prefer>
  </alias>
  <alias><family>sans</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <match target="pattern">
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
    <edit name="lcdfilter" mode="append"><const>lcddefault</const></edit>
  </match>
</fontconfig>
)";

bool HasFamily(FcConfig* config, const char* family) {
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  bool found = false;
  if (pattern != nullptr && objects != nullptr &&
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family))) {
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    found = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  return found;
}

}  // namespace

// Reading fontconfig's whole configuration (dozens of files) took a third of the start-up,
// and its rules only decide faces the keys never ask for. Where the system's fonts lack the
// default face, or the user points fontconfig at a configuration, the whole one is read.
void UseKeyFontConfig() {
  if (std::getenv("FONTCONFIG_FILE") != nullptr || std::getenv("FONTCONFIG_PATH") != nullptr)
    return;
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return;
  if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kKeyFontConfig),
                                     FcFalse) &&
      FcConfigBuildFonts(config) && HasFamily(config, kDefaultFace))
    FcConfigSetCurrent(config);  // holds a reference of its own
  FcConfigDestroy(config);
}

}  // namespace platform::unix_shared
