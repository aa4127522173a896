// The subcommands of vantrell-list. Each reads its own command line
// (argv[0] its name) and returns the tool's exit status.
#pragma once

#include "tools/list/tool_support.h"

namespace vantrell {
inline namespace tools_list {

int CheckCommand(int argc, char** argv, const ToolStreams& io);
int RepairCommand(int argc, char** argv, const ToolStreams& io);
int ShowCommand(int argc, char** argv, const ToolStreams& io);
int RemoveCommand(int argc, char** argv, const ToolStreams& io);
int EditCommand(int argc, char** argv, const ToolStreams& io);
int DedupeCommand(int argc, char** argv, const ToolStreams& io);
int ExportCommand(int argc, char** argv, const ToolStreams& io);
int ImportCommand(int argc, char** argv, const ToolStreams& io);
int VerifyCommand(int argc, char** argv, const ToolStreams& io);
int PurgeCommand(int argc, char** argv, const ToolStreams& io);
int PublishCommand(int argc, char** argv, const ToolStreams& io);
int SyncCommand(int argc, char** argv, const ToolStreams& io);

}  // namespace tools_list
}  // namespace vantrell
