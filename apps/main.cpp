#include "pads/pads.h"
#include "platform/backend.h"
#include "platform/runtime.h"

int main() {
  platform::InstallBackend(platform::CreateSystemBackend(TASTRA_APP_NAME), TASTRA_APP_NAME);
  return tastra::RunProgram();
}
