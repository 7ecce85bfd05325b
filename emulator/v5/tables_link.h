// Where the SI tables come from.
#pragma once
#include "emulator/v5/tables_standin.h"
