#include "console/console_state.h"

namespace vantrell {
inline namespace console {

ConsoleState Console;

}  // namespace console
}  // namespace vantrell
