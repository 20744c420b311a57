// The user's number format from the POSIX locale.
#include <langinfo.h>
#include <locale.h>

#include "os/os.h"

namespace platform::os {

// NOTE: newlocale reads the environment (LC_ALL, LC_NUMERIC, LANG) as setlocale would,
// without changing the locale the process itself runs in.
NumberSeparators UserNumberSeparators() {
  NumberSeparators f;
  const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return f;
  f.decimal = ::nl_langinfo_l(RADIXCHAR, user);
  f.group = ::nl_langinfo_l(THOUSEP, user);
  ::freelocale(user);
  return f;
}

}  // namespace platform::os
