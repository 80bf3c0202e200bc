#pragma once
// The product's version, the one source of the modules' and the setup's
// version resources and of the uninstall entry. Plain defines, so that the
// resource compiler reads this file too.
#define LUMIVEX_VERSION_MAJOR 2
#define LUMIVEX_VERSION_MINOR 5
#define LUMIVEX_VERSION_PATCH 1
#define LUMIVEX_VERSION_TEXT "2.51"
#define LUMIVEX_VERSION_NUMBERS LUMIVEX_VERSION_MAJOR, LUMIVEX_VERSION_MINOR, LUMIVEX_VERSION_PATCH, 0
