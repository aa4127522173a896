#include "console/console_state.h"

namespace vantrell::inline console {

ConsoleState Console;

}  // namespace vantrell::console
