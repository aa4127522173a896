// The kit's start-up: command line, environment, video and system detection,
// InitMorrix and the banner; and the two directory routines.
#pragma once

#include <string_view>

#include "session/bounded_text.h"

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
Text CheckDirectory(std::string_view dir);
Text GetSysDir();
