/*
 * Defines the storage for the run's process-wide session state, and two tests that group host
 * kinds into families.
 */
#include "session/door_session.h"

namespace vantrell {
inline namespace session {

DoorSession Session;
std::uint8_t BoardNumber = 0;
PathText MsgBasePath;

bool IsRemoteAccessHost(BbsType kind) { return kind == BbsType::RA110 || kind == BbsType::RA200; }

// SBBS117 and BbsTypeNone belong to neither family, so both tests return false for them.
bool IsQuickBbsHost(BbsType kind) {
  return kind == BbsType::QBBS275 || kind == BbsType::QBBS276 || kind == BbsType::QBBS280;
}

}  // namespace session
}  // namespace vantrell
