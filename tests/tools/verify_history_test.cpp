// The back-off of a service that keeps failing, and the history one probe
// after another leaves in its check object.
#include "tools/list/verify_history.h"

#include <gtest/gtest.h>

#include "app/entry_view.h"

using namespace vantrell;

namespace {

TEST(VerifyHistory, ABoardThatKeepsFailingIsProbedLessOften) {
  const std::time_t checked = *ParseTimeStamp("2026-12-25T12:00:00.000Z");
  struct Case {
    int failures;
    long long waited;  // seconds since the last check
    bool due;
  };
  const Case cases[] = {
      {0, 0, true},           {1, 3599, false},       {1, 3600, true},        {2, 6 * 3600 - 1, false},
      {2, 6 * 3600, true},    {3, 86399, false},      {3, 86400, true},       {40, 86400, true},
      {1, -7200, true},  // a check stamped in the future holds nothing off
  };
  for (const Case& c : cases) {
    EntryObject check = {{"last_checked", "2026-12-25T12:00:00.000Z"}, {"failures", c.failures}};
    EXPECT_EQ(Due(check, checked + c.waited), c.due) << c.failures << " failures, " << c.waited << " s";
  }
  EXPECT_TRUE(Due(EntryObject(), checked));
  EXPECT_TRUE(Due(EntryObject{{"last_checked", "yesterday"}, {"failures", 3}}, checked));
  EXPECT_FALSE(ParseTimeStamp("2026-13-01T00:00:00Z"));
}

TEST(VerifyHistory, FailingSinceIsTheFirstFailureAfterTheLastSuccess) {
  ProbeResult online;
  online.status = ProbeStatus::Online;
  online.lines = {"Mystic BBS v1.10"};
  online.software = "Mystic";
  online.version = "1.10";
  online.hash = "ab";
  ProbeResult refused;
  refused.status = ProbeStatus::Refused;
  refused.detail = "Connection refused";
  ProbeResult unknown = online;
  unknown.software.clear();
  unknown.version.clear();

  EntryObject check;
  RecordProbe(check, online, "t1");
  RecordProbe(check, refused, "t2");
  RecordProbe(check, refused, "t3");
  EXPECT_EQ(check["failing_since"], "t2");
  EXPECT_EQ(check["failures"], 2);
  EXPECT_EQ(check["last_seen"], "t1");
  EXPECT_EQ(check["detail"], "Connection refused");
  RecordProbe(check, unknown, "t4");  // a greeting that names nothing keeps the software seen
  EXPECT_FALSE(check.contains("failing_since"));
  EXPECT_FALSE(check.contains("detail"));
  EXPECT_EQ(check["failures"], 0);
  EXPECT_EQ(check["last_seen"], "t4");
  EXPECT_EQ(check["attempts"], 4);
  EXPECT_EQ(check["successes"], 2);
  EXPECT_EQ(check["software"], "Mystic");
  EXPECT_EQ(check["last_status"], "online");
}

// What verify writes is what the door's Find reads back to callers.
TEST(VerifyHistory, TheDoorsFindTellsWhatVerifyKept) {
  ProbeResult online;
  online.status = ProbeStatus::Online;
  online.lines = {"Welcome"};
  ProbeResult silent;
  silent.status = ProbeStatus::Silent;
  EntryObject service = {{"protocol", "telnet"}, {"address", "bbs.example.org"}, {"port", 23}};
  RecordProbe(service["check"], online, "2026-12-20T04:00:00.000Z");
  EXPECT_EQ(VerifierFinding(service), "Last seen 2026-12-20");
  RecordProbe(service["check"], silent, "2026-12-21T04:00:00.000Z");
  RecordProbe(service["check"], silent, "2026-12-22T04:00:00.000Z");
  EXPECT_EQ(VerifierFinding(service), "Not answering since 2026-12-21");
}

}  // namespace
