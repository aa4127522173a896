#include "session/door_exit.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "session/debug_log.h"
#include "session/invariant.h"
#include "session/text_helpers.h"

namespace vantrell {
inline namespace session {

ExitState Exit;

namespace {
std::string standard_error_note;
void (*installed_exit_procedure)() = nullptr;

// A run-time error that the language runtime raised, located here.
void Failed(std::uint16_t number) {
  Exit.ExitCode = number;
  Exit.ErrorNumber = number;
  Exit.ErrorAddr = CodeLocation(std::source_location::current());
  Exit.ErrorFile.clear();
}

// The file's whole path: a relative name joined to the current directory,
// which the door keeps from start to end.
std::string WholePath(std::string_view file) {
  if (file.starts_with('/')) return std::string(file);
  std::optional<std::string> here = CurrentDirectory();
  if (!here || here->empty()) return std::string(file);
  return *here + (here->back() == '/' ? "" : "/") + std::string(file);
}

// An exception the door never throws on purpose: an index or a length past
// its bound, or anything else, is a bug of ours. Loud where checks abort; the
// door itself logs it and ends with the run-time error of old.
void Unexpected(std::uint16_t number, std::string_view what) {
  if (CurrentCheckFailure() == CheckFailure::Abort) {
    std::fprintf(stderr, "unexpected exception: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
  }
  DebugLog("Unexpected exception: " + std::string(what));
  Failed(number);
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
    Exit.ErrorFile.clear();
  } catch (const RunTimeFailure& failure) {
    Exit.ExitCode = failure.number;
    Exit.ErrorNumber = failure.number;
    Exit.ErrorAddr = failure.location;
    Exit.ErrorFile = failure.file;
  } catch (const std::bad_alloc&) {
    Failed(203);
  } catch (const std::out_of_range& error) {
    Unexpected(201, error.what());
  } catch (const std::length_error& error) {
    Unexpected(201, error.what());
  } catch (const std::exception& error) {
    // It still leaves through the exit path, never with the platform's message.
    Unexpected(204, error.what());
  } catch (...) {
    Unexpected(204, "of no standard type");
  }
}
}  // namespace

void EndDoor(std::uint8_t code) { throw DoorEnding{code}; }

void NoteForStandardError(std::string_view line) { standard_error_note = line; }

const std::string& StandardErrorNote() { return standard_error_note; }

void RunError(std::uint16_t number, std::source_location where) {
  throw RunTimeFailure{number, CodeLocation(where), {}};
}

void FileError(std::uint16_t number, std::string_view file, std::source_location where) {
  std::uint32_t location = CodeLocation(where);
  DebugLog(("Error : " + NumToText(number) + " (" + HexWord(static_cast<std::uint16_t>(location >> 16)) + ":" +
            HexWord(static_cast<std::uint16_t>(location & 0xFFFF)) + ") on " + file)
               .view());
  throw RunTimeFailure{number, location, WholePath(file)};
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

}  // namespace session
}  // namespace vantrell
