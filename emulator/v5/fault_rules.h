// --fault rules for the v5 devices: the fault plan's own rules, and
// request:NAME@N[xK][=ERRNO] with a v5 request's name (requests.h).
#pragma once
#include <string>

#include "emulator/tuner/fault_plan.h"

namespace v5 {

// Adds the rule to the plan; false with the reason in *error when unreadable.
bool addFaultRule(emu::FaultPlan& plan, const std::string& rule, std::string* error);

}  // namespace v5
