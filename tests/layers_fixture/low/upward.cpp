// An upward include that the list does not allow: the check reports this line.
#include "high/top.hpp"
