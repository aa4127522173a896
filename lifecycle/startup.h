// The kit's start-up: command line, environment, video and system detection,
// InitMorrix and the banner; and the two directory routines.
#pragma once

#include <cstdint>
#include <string_view>

#include "session/bounded_text.h"

namespace vantrell {
inline namespace lifecycle {

void KitStartup(int argc, const char* const* argv);
void ReadCommandLine(int argc, const char* const* argv);
void GetThisNode(std::string_view argument);
void GetEnvironment();
void InitVideo();
int Get_Video_Mode();
bool EGAVGASystem();
void DetectSystem();
void InitMorrix();
void ReleaseTimeSlice();
// The directory with one trailing separator, or the end of the door (exit 6).
PathText CheckDirectory(std::string_view dir);
PathText GetSysDir();

// A directory or file setting (configuration, environment) with every '\'
// read as '/', so a path written either way works.
PathText SettingPath(std::string_view setting);

// Where direct screen writes would go, and whether they wait for the retrace.
extern std::uint16_t VideoSegment;
extern std::uint16_t VideoOffset;
extern bool SnowCheck;

// The system lines of the banner; empty when not found.
extern BoundedText<30> OsText;
extern BoundedText<30> DesqviewText;
extern BoundedText<30> NetwareText;
extern BoundedText<30> FourDosText;
extern BoundedText<30> WindowsText;

}  // namespace lifecycle
}  // namespace vantrell
