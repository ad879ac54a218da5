#include "app/Shell.h"
#include "platform/Process.h"

int main() { platform::endProcess(app::runShow()); }
