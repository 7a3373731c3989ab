// An upward include that the list allows.
#pragma once

#include "high/top.hpp"
