// Prints the windows' buttons as their layout tables design them, in twips of the window's
// client area, for the end-to-end tests to find a key by its caption:
//   layout_dump APP FORM           every button: array index left top width height caption
//   layout_dump APP FORM CAPTION   left top width height of the first button with that caption
// APP (tastra3 or tastra) chooses the Key Pad; FORM is a window's name (frmTastra,
// FrmkeyPad, frmSymPad, frmGhostButton). Exit status 1 when there is no such button, 2 on a
// wrong call.
#include <cstdio>
#include <cstring>
#include <string>

#include "pads/frmGhostButton/frmGhostButton.h"
#include "pads/frmSymPad/frmSymPad.h"
#include "pads/frmTastra/frmTastra.h"
#include "pads/keypad/FrmkeyPad.h"

namespace {

using platform::ButtonDesign;
using platform::FormDesign;

bool Design(const std::string& app, const std::string& form, FormDesign& out) {
  if (app != "tastra3" && app != "tastra") return false;
  const FormDesign designs[] = {
      tastra::TastraDesign(),
      app == "tastra3" ? tastra::FullKeyPadDesign() : tastra::CompactKeyPadDesign(),
      tastra::SymPadDesign(),
      tastra::GhostButtonDesign(),
  };
  for (const FormDesign& d : designs) {
    if (d.name == form) {
      out = d;
      return true;
    }
  }
  return false;
}

void PrintRect(const ButtonDesign& b) {
  std::printf("%g %g %g %g", b.left, b.top, b.width, b.height);
}

}  // namespace

int main(int argc, char** argv) {
  FormDesign d;
  if ((argc != 3 && argc != 4) || !Design(argv[1], argv[2], d)) {
    std::fprintf(stderr, "usage: layout_dump tastra3|tastra FORM [CAPTION]\n");
    return 2;
  }
  if (argc == 3) {
    for (const ButtonDesign& b : d.buttons) {
      std::printf("%s %d ", b.array.c_str(), b.index);
      PrintRect(b);
      std::printf(" %s\n", b.caption.c_str());
    }
    return 0;
  }
  for (const ButtonDesign& b : d.buttons) {
    if (b.caption == argv[3]) {
      PrintRect(b);
      std::printf("\n");
      return 0;
    }
  }
  std::fprintf(stderr, "layout_dump: no button \"%s\" in %s of %s\n", argv[3], argv[2], argv[1]);
  return 1;
}
