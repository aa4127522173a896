// The announcement: any VANTRELL.CFG template expands within its bounds and
// posts one message that leaves the Hudson base consistent.
#include <cstdlib>

#include "app/announcement.h"
#include "app/bbs_list.h"
#include "fuzz/fuzz_support.h"
#include "session/door_session.h"
#include "tests/support/console_harness.h"
#include "tests/support/hudson_reader.h"

using namespace vantrell;

namespace {

// Fields at their longest, with the template's own marks in them.
BbsEntry LongEntry() {
  BbsEntry entry;
  entry.Name = "%NEWBBS% Name Twenty";
  entry.PhoneNum = "1-555-0100-9";
  entry.Speed = "28800";
  entry.Software = "Fifteen Letters";
  entry.Location = "Seventeen Letters";
  entry.Sysop = "%SYSOP% Seventeen";
  entry.Description1 = std::string(58, 'x') + "%%";
  entry.Description2 = std::string(60, 'y');
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  ConsoleHarness harness;
  Session.BbsName = "Fuzz BBS";
  Session.HostKind = BbsType::RA200;  // a host with a Hudson base
  BbsList.Clear();
  BbsList.AddSlot();
  BbsList.Entry(1) = LongEntry();
  BoardNumber = 1;
  MsgBasePath = "base/";
  hudson_test::CreateEmptyBase("base");
  WriteScratchFile("VANTRELL.CFG", FuzzInput(data, size));

  bool posted = false;
  RunReader([&] {
    PostAnnouncement();
    posted = true;
  });
  hudson_test::HudsonBase base = hudson_test::ReadHudsonBase("base");
  if (!base.problems.empty()) std::abort();
  if (posted && AnnouncementResult == 0 && base.TotalMsgs != 1) std::abort();
  BbsList.Clear();
  return 0;
}
