// The higher layer's header, which the lower layer includes.
#pragma once
