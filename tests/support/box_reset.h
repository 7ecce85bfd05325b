// The one reset of the process-wide box between tests: no faults, the clock at zero
// and not paced, default knobs, the request log off and empty. The scenario stays;
// each fixture loads its own.
#pragma once

namespace testsupport {

void resetBox();

}  // namespace testsupport
