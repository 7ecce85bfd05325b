/*
 * Turns one --fault rule into a fault plan entry. A rule such as "request:NAME@3x2=EBUSY", whose
 * NAME is a known v5 request, makes that request fail from its 3rd call for 2 calls with EBUSY.
 * Any other rule goes to the plan's own parser, and so does a request: rule whose name is not
 * known.
 */
#include "emulator/v5/fault_rules.h"

#include <cerrno>
#include <cstdlib>

#include "emulator/v5/requests.h"

namespace v5 {

namespace {
bool count(const std::string& s, uint64_t* out) {
  // Only a non-empty run of decimal digits counts; signs, spaces and hex are refused.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::strtoull(s.c_str(), nullptr, 10);
  return true;
}
}  // namespace

bool addFaultRule(emu::FaultPlan& plan, const std::string& rule, std::string* error) {
  if (rule.rfind("request:", 0) == 0) {
    // 8 is the length of "request:"; the errno after '=' is split off first, so '@' and 'x' are
    // only looked for in the name part.
    std::string head = rule.substr(8), value;
    size_t eq = head.find('=');
    if (eq != std::string::npos) {
      value = head.substr(eq + 1);
      head.resize(eq);
    }
    size_t at = head.find('@');
    const Request* r = requestByName(head.substr(0, at).c_str());
    if (r) {
      auto fail = [&](const std::string& why) {
        if (error) *error = "fault \"" + rule + "\": " + why;
        return false;
      };
      uint64_t nth = 1, times = 1;
      if (at != std::string::npos) {
        std::string when = head.substr(at + 1);
        size_t x = when.find('x');
        // The call number must be at least 1, but the count after x may be 0; without @ both stay
        // 1.
        if (!count(when.substr(0, x), &nth) || nth == 0) return fail("bad call number after @");
        if (x != std::string::npos && !count(when.substr(x + 1), &times)) return fail("bad call count after x");
      }
      int err = EIO;
      // No "=ERRNO" means EIO; a name that errnoFromName maps to zero or below is refused.
      if (!value.empty() && (err = emu::errnoFromName(value)) <= 0) return fail("bad errno " + value);
      plan.failRequest(r->code, nth, times, err);
      return true;
    }
  }
  return plan.add(rule, error);
}

}  // namespace v5
