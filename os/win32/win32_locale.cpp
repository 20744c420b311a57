// The user's number format from the Windows locale.
#include <string>

#include "os/os.h"
#include "os/win32/win32_text.h"

namespace platform::os {

namespace {

std::string LocaleText(LCTYPE what) {
  wchar_t buf[16] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, 16) == 0) return {};
  return win32::Narrow(buf);
}

}  // namespace

NumberSeparators UserNumberSeparators() {
  NumberSeparators f;
  f.decimal = LocaleText(LOCALE_SDECIMAL);
  f.group = LocaleText(LOCALE_STHOUSAND);
  return f;
}

}  // namespace platform::os
