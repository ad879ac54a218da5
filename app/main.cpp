#include "app/Shell.h"

int main() { return app::runShow(); }
