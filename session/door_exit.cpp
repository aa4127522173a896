#include "session/door_exit.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>

namespace vantrell::inline session {

ExitState Exit;

namespace {
void (*installed_exit_procedure)() = nullptr;

// A run-time error that the language runtime raised, located here.
void Failed(std::uint16_t number) {
  Exit.ExitCode = number;
  Exit.ErrorNumber = number;
  Exit.ErrorAddr = CodeLocation(std::source_location::current());
}

// Records how one attempt ended.
template <typename Body>
void RunCatching(Body body) {
  try {
    body();
  } catch (const DoorEnding& ending) {
    Exit.ExitCode = ending.code;
    Exit.ErrorNumber = 0;
    Exit.ErrorAddr = 0;
  } catch (const RunTimeFailure& failure) {
    Exit.ExitCode = failure.number;
    Exit.ErrorNumber = failure.number;
    Exit.ErrorAddr = failure.location;
  } catch (const std::bad_alloc&) {
    Failed(203);
  } catch (const std::out_of_range&) {
    Failed(201);
  } catch (const std::length_error&) {
    Failed(201);
  } catch (...) {
    // Anything else is a fault of the door's own; it still leaves through the
    // exit path, never with the platform's message.
    Failed(204);
  }
}
}  // namespace

void EndDoor(std::uint8_t code) { throw DoorEnding{code}; }

void RunError(std::uint16_t number, std::source_location where) {
  throw RunTimeFailure{number, CodeLocation(where)};
}

std::uint32_t CodeLocation(const std::source_location& where) {
  // FNV-1a over the file's base name and the line: stable across builds of
  // the same source, independent of where the tree was checked out.
  std::string_view file = where.file_name();
  auto slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : file) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  std::uint32_t line = where.line();
  for (int i = 0; i < 4; ++i) hash = (hash ^ ((line >> (8 * i)) & 0xFF)) * 16777619u;
  return hash;
}

void InstallExitProcedure(void (*procedure)()) { installed_exit_procedure = procedure; }

int RunDoorProgram(void (*program)()) {
  Exit = ExitState{};
  RunCatching([&] { program(); });
  // The procedure is taken down before it runs, so it can never run twice.
  void (*procedure)() = installed_exit_procedure;
  installed_exit_procedure = nullptr;
  if (procedure != nullptr) RunCatching([&] { procedure(); });
  return Exit.ExitCode & 0xFF;
}

}  // namespace vantrell::session
