// STUB: display files arrive with the application work.
#include "console/display_file.h"

void ShowFile(std::string_view, std::string_view) {}
