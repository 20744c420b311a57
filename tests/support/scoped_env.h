// An environment variable set for one test, with the old value put back at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tastra::testing {

class ScopedEnv {
 public:
  // No value: the variable is removed for the test.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
    // Through the wide environment, which the program reads its paths from; an empty value
    // removes the variable.
    const std::wstring name = std::filesystem::path(name_).wstring();
    _wputenv_s(name.c_str(), value ? std::filesystem::path(*value).wstring().c_str() : L"");
#else
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace tastra::testing
