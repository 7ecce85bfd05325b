// The requests of the DVB API v5 devices the face answers: one row each, feeding
// the dispatch's read-only check, the fault rules' names and the README's table.
#pragma once
#include <cstdint>

namespace v5 {

enum class Node { None, Frontend, Demux, Dvr };

struct Request {
  unsigned long code;
  const char* name;
  Node device;
  bool supported;   // false: known, answered EOPNOTSUPP
  bool writes;      // refused with EPERM on a read-only frontend
};

// Every known request; nullptr for an unknown code.
const Request* requestByCode(unsigned long code);
const Request* requestByName(const char* name);
const Request* requestTable(int* count);

}  // namespace v5
